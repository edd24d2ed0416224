/*
 * Builds the note editor's two toolbars: a sideways-scrolling edit row of Markdown buttons and,
 * under it, the input row of cursor and indent buttons. The edit row's faces are painted here on a
 * 24 by 24 grid, except the table's, which comes from an image asset. kOrder fixes the edit row's
 * order, and kGroupStarts picks the buttons that get a wider gap before them. The input row
 * follows kInputFaces. Each click is sent on as buttonClicked or inputClicked. The buttons are
 * kept in lists for lookup by enum value.
 */
#include "editor/MarkdownToolbarWidget.h"

#include "theme/IconUtil.h"
#include "theme/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {
using Button = MarkdownTextUtil::Button;

// The face of a button that is a letter, in the toolbar's font.
void drawLetter(QPainter &p, const QString &letter, QFont::Weight weight, bool italic)
{
    // The letter is centred in the whole 24 by 24 cell at a pixel size of 17, so each letter face
    // fills most of the icon whatever its width.
    QFont f(QStringLiteral("MiSans"));
    f.setPixelSize(17);
    f.setWeight(weight);
    f.setItalic(italic);
    p.setFont(f);
    p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, letter);
}

// Three text lines on the right, from x = `left`, as the list and quote faces have them.
void drawTextLines(QPainter &p, qreal left)
{
    // The lines run from `left` to 19.5 at y 7, 12 and 17, the same heights the bullet dots and
    // number digits use.
    for (const qreal y : {7.0, 12.0, 17.0})
        p.drawLine(QPointF(left, y), QPointF(19.5, y));
}

// Toolbar faces drawn in one line style on a 24 by 24 grid, in the page's grey.
QIcon drawnIcon(Button which)
{
    // A 48 by 48 pixmap with a device pixel ratio of 2 lets every case below draw in 24 by 24
    // logical units and still stay sharp on high-density screens.
    const qreal dpr = 2;
    QPixmap pm(QSize(24, 24) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = Theme::palette().text;
    // This pen is the default for all faces. Cases that change it either restore it or are the
    // last thing drawn.
    QPen pen(ink, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);

    switch (which) {
    case Button::Bold:
        drawLetter(p, QStringLiteral("B"), QFont::Black, false);
        break;
    case Button::StrikeThrough:
        drawLetter(p, QStringLiteral("T"), QFont::Medium, false);
        // The bar crosses the letter at y 12.5, just below the cell's centre, from x 5 to 19.
        p.drawLine(QPointF(5, 12.5), QPointF(19, 12.5));
        break;
    case Button::Heading:
        drawLetter(p, QStringLiteral("H"), QFont::Bold, false);
        break;
    case Button::Italic:
        drawLetter(p, QStringLiteral("I"), QFont::Medium, true);
        break;
    case Button::Picture:
        p.drawRoundedRect(QRectF(3.5, 5, 17, 14), 2.5, 2.5);
        p.drawEllipse(QPointF(9, 9.8), 1.6, 1.6);
        {
            // An open zig-zag from the frame's lower left up to a peak at (10, 12.5), down to (13,
            // 15), up again and out to the right. It is stroked, not filled.
            QPainterPath hill;
            hill.moveTo(4.5, 17.5);
            hill.lineTo(10, 12.5);
            hill.lineTo(13, 15);
            hill.lineTo(15.5, 12.5);
            hill.lineTo(19.5, 16.5);
            p.drawPath(hill);
        }
        break;
    case Button::OpenTask:
    case Button::DoneTask:
        p.drawRoundedRect(QRectF(4.5, 4.5, 15, 15), 3, 3);
        // The box is drawn for both task faces. Only the done face adds the tick, in the accent
        // colour with a slightly wider pen.
        if (which == Button::DoneTask) {
            p.setPen(QPen(Theme::palette().accent, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            QPainterPath tick;
            tick.moveTo(8, 12.2);
            tick.lineTo(11, 15);
            tick.lineTo(16.2, 9.2);
            p.drawPath(tick);
        }
        break;
    case Button::Link:
        // Moving the origin to the cell's centre and turning by -45 degrees lets the two links be
        // drawn as plain horizontal rounded boxes. The first spans x -9.5 to 0.5 and the second
        // -0.5 to 9.5, so they overlap by one unit at the centre.
        p.translate(12, 12);
        p.rotate(-45);
        p.drawRoundedRect(QRectF(-9.5, -3.5, 10, 7), 3.5, 3.5);
        p.drawRoundedRect(QRectF(-0.5, -3.5, 10, 7), 3.5, 3.5);
        break;
    case Button::Quote:
        // The quote bar is thicker than the text lines and has no round join. The shared pen is
        // put back before the lines are drawn.
        p.setPen(QPen(ink, 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5, 6), QPointF(5, 18));
        p.setPen(pen);
        drawTextLines(p, 9.5);
        break;
    case Button::BulletList:
        drawTextLines(p, 9.5);
        // Turning the pen off and setting the brush makes the dots solid discs of radius 1.5 with
        // no outline, beside the three text lines.
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        for (const qreal y : {7.0, 12.0, 17.0})
            p.drawEllipse(QPointF(5, y), 1.5, 1.5);
        break;
    case Button::NumberedList: {
        drawTextLines(p, 10.5);
        QFont f(QStringLiteral("MiSans"));
        f.setPixelSize(6);
        f.setWeight(QFont::Bold);
        p.setFont(f);
        const char *digits[] = {"1", "2", "3"};
        for (int i = 0; i < 3; ++i)
            p.drawText(QRectF(2, 4 + 5 * i, 6, 6), Qt::AlignCenter, QString::fromLatin1(digits[i]));
        break;
    }
    case Button::CodeBlock: {
        // Two chevrons face outward, and a slanted stroke from (13.5, 6) to (10.5, 18) runs
        // between them.
        const QPointF open[] = {{8.5, 7.5}, {4, 12}, {8.5, 16.5}};
        const QPointF close[] = {{15.5, 7.5}, {20, 12}, {15.5, 16.5}};
        p.drawPolyline(open, 3);
        p.drawPolyline(close, 3);
        p.drawLine(QPointF(13.5, 6), QPointF(10.5, 18));
        break;
    }
    // Nothing is drawn, so this face stays transparent. buildEditRow gives the table button an SVG
    // icon instead of calling drawnIcon for it.
    case Button::Table:
        break;
    }
    p.end();
    return QIcon(pm);
}

QToolButton *toolButton(QWidget *parent, const QString &name, const QIcon &icon, const QString &tip)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(icon);
    b->setIconSize(QSize(20, 20));
    b->setFixedSize(30, 30);
    b->setAutoRaise(true);
    // Without focus the buttons never take the keyboard focus from the editor, so a click acts on
    // the editor's cursor and selection.
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    b->setToolTip(tip);
    b->setStyleSheet(Theme::qss(QStringLiteral("QToolButton { border: none; border-radius: 6px; }"
                                               "QToolButton:hover { background: @accentTint; }"
                                               "QToolButton:pressed { background: @accentTintStrong; }")));
    return b;
}

using Action = InputToolbarText::Action;

struct InputFace
{
    Action action;
    const char *name;
    const char *asset;
    const char *tip;
};

// The input row, left to right.
constexpr InputFace kInputFaces[] = {
    {Action::Left, "inputLeft", "assets/images/ic_cursor_left.svg", "光标左移"},
    {Action::Right, "inputRight", "assets/images/ic_cursor_right.svg", "光标右移"},
    {Action::LineStart, "inputLineStart", "assets/images/ic_line_start.svg", "移到行首"},
    {Action::LineEnd, "inputLineEnd", "assets/images/ic_line_end.svg", "移到行尾"},
    {Action::Paste, "inputPaste", "assets/images/ic_paste.svg", "粘贴纯文本 (Ctrl+Shift+V)"},
    {Action::Indent, "inputIndent", "assets/images/ic_indent.svg", "增加缩进 (Ctrl+])"},
    {Action::Outdent, "inputOutdent", "assets/images/ic_outdent.svg", "减少缩进 (Ctrl+[)"},
    {Action::LineBreak, "inputLineBreak", "assets/images/ic_line_break.svg", "换行"},
};

// Values outside the cases below fall through to an empty tooltip.
QString tipOf(Button which)
{
    switch (which) {
    case Button::Bold:
        return QStringLiteral("加粗 (Ctrl+B)");
    case Button::StrikeThrough:
        return QStringLiteral("删除线 (Ctrl+Shift+X)");
    case Button::Picture:
        return QStringLiteral("插入图片");
    case Button::OpenTask:
        return QStringLiteral("待办事项");
    case Button::DoneTask:
        return QStringLiteral("已完成事项");
    case Button::Link:
        return QStringLiteral("链接 (Ctrl+K)");
    case Button::Table:
        return QStringLiteral("插入表格");
    case Button::Heading:
        return QStringLiteral("标题 (Ctrl+H)");
    case Button::Italic:
        return QStringLiteral("斜体 (Ctrl+I)");
    case Button::Quote:
        return QStringLiteral("引用 (Ctrl+Shift+Q)");
    case Button::BulletList:
        return QStringLiteral("无序列表 (Ctrl+Shift+8)");
    case Button::NumberedList:
        return QStringLiteral("有序列表 (Ctrl+Shift+7)");
    case Button::CodeBlock:
        return QStringLiteral("代码块 (Ctrl+Shift+C)");
    }
    return {};
}

// The edit row, left to right, in groups: the look of words, blocks of lines, things inserted.
constexpr Button kOrder[] = {Button::Heading,  Button::Bold,       Button::Italic,       Button::StrikeThrough,
                             Button::Quote,    Button::BulletList, Button::NumberedList, Button::OpenTask,
                             Button::DoneTask, Button::CodeBlock,  Button::Link,         Button::Picture,
                             Button::Table};
// A group starts at these buttons.
constexpr Button kGroupStarts[] = {Button::Quote, Button::Link};
// The count is CodeBlock's value plus one. It is used both as the size of m_buttons and as the
// number of entries kOrder must have.
constexpr int kButtonCount = int(Button::CodeBlock) + 1;
static_assert(std::size(kOrder) == kButtonCount, "every button has its place in the row");
// A group boundary is set off by a spacer of kGroupGap less the usual kButtonGap, which is 7
// units.
constexpr int kGroupGap = 8;
constexpr int kButtonGap = 1;
} // namespace

QWidget *MarkdownToolbarWidget::getDivider(QWidget *parent)
{
    auto *gap = new QWidget(parent);
    gap->setFixedWidth(MarkdownTextUtil::kDividerWidth);
    return gap;
}

// The edit row sits above the input row, with no margins or spacing between them.
MarkdownToolbarWidget::MarkdownToolbarWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("markdownToolbar"));
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(buildEditRow());
    rows->addWidget(buildInputRow());
}

// The edit row scrolls sideways when the editor is narrower than its buttons.
QWidget *MarkdownToolbarWidget::buildEditRow()
{
    auto *scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("editToolbarScroller"));
    scroller->setFixedHeight(50);
    scroller->setFrameShape(QFrame::NoFrame);
    // A resizable widget is stretched to the viewport's width. The horizontal scroll bar appears
    // only when the viewport is narrower than the buttons need.
    scroller->setWidgetResizable(true);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroller->viewport()->setAutoFillBackground(false);

    m_editRow = new QWidget(scroller);
    m_editRow->setObjectName(QStringLiteral("editToolbar"));
    m_editRow->setAutoFillBackground(false);
    auto *row = new QHBoxLayout(m_editRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kButtonGap);
    // m_buttons is indexed by each button's enum value, not by its place in the row. It is sized
    // first so the loop can write any slot in any order.
    m_buttons.resize(kButtonCount);
    for (const Button which : kOrder) {
        // The spacer goes before a group's first button, so the row never starts with a gap.
        if (std::find(std::begin(kGroupStarts), std::end(kGroupStarts), which) != std::end(kGroupStarts))
            row->addSpacing(kGroupGap - kButtonGap);
        auto *b = toolButton(m_editRow, QStringLiteral("toolbarButton%1").arg(int(which)),
                             which == Button::Table ? IconUtil::icon(QStringLiteral("assets/images/ic_sheet.svg"))
                                                    : drawnIcon(which),
                             tipOf(which));
        connect(b, &QToolButton::clicked, this, [this, which] { Q_EMIT buttonClicked(which); });
        row->addWidget(b);
        m_buttons[int(which)] = b;
    }
    // The stretch after the last button keeps the buttons packed to the left when the row is wider
    // than they need.
    row->addStretch(1);
    scroller->setWidget(m_editRow);
    return scroller;
}

QList<QToolButton *> MarkdownToolbarWidget::buttons() const
{
    return m_buttons;
}

QToolButton *MarkdownToolbarWidget::button(MarkdownTextUtil::Button which) const
{
    // value() gives nullptr for an index outside the list, rather than failing.
    return m_buttons.value(int(which));
}

QWidget *MarkdownToolbarWidget::buildInputRow()
{
    m_inputRow = new QWidget(this);
    m_inputRow->setObjectName(QStringLiteral("inputToolbar"));
    m_inputRow->setFixedHeight(38);
    auto *row = new QHBoxLayout(m_inputRow);
    row->setContentsMargins(0, 0, 0, 4);
    row->setSpacing(0);
    for (const InputFace &face : kInputFaces) {
        // A divider goes before every button except the first. That puts one between each
        // neighbouring pair and none at the ends.
        if (!m_inputButtons.isEmpty())
            row->addWidget(getDivider(m_inputRow));
        auto *b = toolButton(m_inputRow, QString::fromLatin1(face.name),
                             IconUtil::icon(QString::fromLatin1(face.asset)), QString::fromUtf8(face.tip));
        const Action action = face.action;
        connect(b, &QToolButton::clicked, this, [this, action] { Q_EMIT inputClicked(action); });
        row->addWidget(b);
        // Buttons are appended in kInputFaces order, while inputButton looks them up by the
        // action's number. The two agree only while kInputFaces lists the actions in their numeric
        // order.
        m_inputButtons.append(b);
    }
    row->addStretch(1);
    return m_inputRow;
}

QToolButton *MarkdownToolbarWidget::inputButton(InputToolbarText::Action which) const
{
    return m_inputButtons.value(int(which));
}
