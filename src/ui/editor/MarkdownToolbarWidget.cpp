#include "editor/MarkdownToolbarWidget.h"

#include "theme/IconUtil.h"
#include "theme/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
using Button = MarkdownTextUtil::Button;

// Toolbar faces drawn in one line style on a 24 by 24 grid, in the page's grey.
QIcon drawnIcon(Button which)
{
    const qreal dpr = 2;
    QPixmap pm(QSize(24, 24) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = Theme::palette().text;
    QPen pen(ink, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);

    switch (which) {
    case Button::Bold:
    case Button::StrikeThrough: {
        QFont f(QStringLiteral("MiSans"));
        f.setPixelSize(17);
        f.setWeight(which == Button::Bold ? QFont::Black : QFont::Medium);
        p.setFont(f);
        p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter,
                   which == Button::Bold ? QStringLiteral("B") : QStringLiteral("T"));
        if (which == Button::StrikeThrough)
            p.drawLine(QPointF(5, 12.5), QPointF(19, 12.5));
        break;
    }
    case Button::Picture:
        p.drawRoundedRect(QRectF(3.5, 5, 17, 14), 2.5, 2.5);
        p.drawEllipse(QPointF(9, 9.8), 1.6, 1.6);
        {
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
        p.translate(12, 12);
        p.rotate(-45);
        p.drawRoundedRect(QRectF(-9.5, -3.5, 10, 7), 3.5, 3.5);
        p.drawRoundedRect(QRectF(-0.5, -3.5, 10, 7), 3.5, 3.5);
        break;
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

QString tipOf(Button which)
{
    switch (which) {
    case Button::Bold:
        return QStringLiteral("粗体 (Ctrl+B)");
    case Button::StrikeThrough:
        return QStringLiteral("删除线 (Ctrl+Shift+X)");
    case Button::Picture:
        return QStringLiteral("图片");
    case Button::OpenTask:
        return QStringLiteral("待办");
    case Button::DoneTask:
        return QStringLiteral("已完成");
    case Button::Link:
        return QStringLiteral("链接 (Ctrl+K)");
    case Button::Table:
        return QStringLiteral("表格");
    }
    return {};
}
} // namespace

QWidget *MarkdownToolbarWidget::getDivider(QWidget *parent)
{
    auto *gap = new QWidget(parent);
    gap->setFixedWidth(MarkdownTextUtil::kDividerWidth);
    return gap;
}

MarkdownToolbarWidget::MarkdownToolbarWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("markdownToolbar"));
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    auto *editRow = new QWidget(this);
    editRow->setFixedHeight(50);
    rows->addWidget(editRow);
    rows->addWidget(buildInputRow());
    auto *row = new QHBoxLayout(editRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const Button order[] = {Button::Bold,     Button::StrikeThrough, Button::Picture, Button::OpenTask,
                            Button::DoneTask, Button::Link,          Button::Table};
    for (Button which : order) {
        if (!m_buttons.isEmpty())
            row->addWidget(getDivider(editRow));
        auto *b = toolButton(editRow, QStringLiteral("toolbarButton%1").arg(int(which)),
                             which == Button::Table ? IconUtil::icon(QStringLiteral("assets/images/ic_sheet.svg"))
                                                    : drawnIcon(which),
                             tipOf(which));
        connect(b, &QToolButton::clicked, this, [this, which] { Q_EMIT buttonClicked(which); });
        row->addWidget(b);
        m_buttons.append(b);
    }
    row->addStretch(1);
}

QToolButton *MarkdownToolbarWidget::button(MarkdownTextUtil::Button which) const
{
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
        if (!m_inputButtons.isEmpty())
            row->addWidget(getDivider(m_inputRow));
        auto *b = toolButton(m_inputRow, QString::fromLatin1(face.name),
                             IconUtil::icon(QString::fromLatin1(face.asset)), QString::fromUtf8(face.tip));
        const Action action = face.action;
        connect(b, &QToolButton::clicked, this, [this, action] { Q_EMIT inputClicked(action); });
        row->addWidget(b);
        m_inputButtons.append(b);
    }
    row->addStretch(1);
    return m_inputRow;
}

QToolButton *MarkdownToolbarWidget::inputButton(InputToolbarText::Action which) const
{
    return m_inputButtons.value(int(which));
}
