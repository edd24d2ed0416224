/*
 * Shows the day card's ring. The painter, held by value, draws the track and arc in paintEvent,
 * and a centred, word-wrapped label over it carries the caption. setPercentage replaces the
 * painter and the text together.
 */
#include "statistics/CircleProgressWidget.h"

#include "theme/Theme.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

CircleProgressWidget::CircleProgressWidget(int percentage, QWidget *parent) : QWidget(parent), m_painter(percentage)
{
    setFixedSize(side, side);
    auto *layout = new QVBoxLayout(this);
    // Side margins of one stroke width keep the caption's text inside the ring.
    layout->setContentsMargins(CircleProgressPainter::strokeWidth, 0, CircleProgressPainter::strokeWidth, 0);
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("ringCaption"));
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setWordWrap(true);
    m_caption->setStyleSheet(Theme::qss(QStringLiteral("color: @text; font-size: %1px;").arg(Theme::fontSmall)));
    layout->addWidget(m_caption);
    setPercentage(percentage);
}

void CircleProgressWidget::setPercentage(int percentage)
{
    m_painter = CircleProgressPainter(percentage);
    m_caption->setText(QStringLiteral("完成了") + QString::number(percentage) + QStringLiteral("%"));
    // Asks for a repaint so that the arc follows the new percentage.
    update();
}

QString CircleProgressWidget::caption() const
{
    return m_caption->text();
}

void CircleProgressWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_painter.paint(painter, size());
}
