#include "editor/MarkdownToolbarWidget.h"

#include "theme/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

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
    const QColor ink(0x3A, 0x3F, 0x45);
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
    setFixedHeight(50);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const Button order[] = {Button::Bold,     Button::StrikeThrough, Button::Picture, Button::OpenTask,
                            Button::DoneTask, Button::Link,          Button::Table};
    for (Button which : order) {
        if (!m_buttons.isEmpty())
            row->addWidget(getDivider(this));
        auto *b = new QToolButton(this);
        b->setObjectName(QStringLiteral("toolbarButton%1").arg(int(which)));
        b->setIcon(which == Button::Table ? QIcon(QStringLiteral(":/assets/images/ic_sheet.svg")) : drawnIcon(which));
        b->setIconSize(QSize(20, 20));
        b->setFixedSize(30, 30);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(Qt::PointingHandCursor);
        b->setToolTip(tipOf(which));
        b->setStyleSheet(Theme::qss(QStringLiteral("QToolButton { border: none; border-radius: 6px; }"
                                                   "QToolButton:hover { background: @accentTint; }"
                                                   "QToolButton:pressed { background: @accentTintStrong; }")));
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
