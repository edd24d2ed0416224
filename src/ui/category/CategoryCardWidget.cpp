/*
 * Paints one category card. An AppImageWidget child shows the cover across the full width, at
 * 103/77 of that width in height, and paintEvent draws the elided name and description beneath it.
 * The cover ignores mouse events so presses reach the card. The card emits pressed for every press
 * and chosen only for a left press released inside it. Entering and leaving repaint, so the name
 * switches to the accent colour under the mouse.
 */
#include "category/CategoryCardWidget.h"

#include "image/AppImageWidget.h"
#include "theme/Theme.h"

#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>

namespace {
// Vertical gaps in pixels: from the cover to the name, and from the name to the description.
constexpr int coverToText = 5;
constexpr int nameToDesc = 4;
} // namespace

CategoryCardWidget::CategoryCardWidget(AppImage &images, const Category &category, QWidget *parent)
    : QWidget(parent), m_category(category),
      m_cover(new AppImageWidget(images, category.categoryCover, QString::fromLatin1(fallbackCover), this))
{
    setObjectName(QStringLiteral("CategoryCard"));
    setCursor(Qt::PointingHandCursor);
    m_cover->setCornerRadius(5);
    m_cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_cover->setGraphicsEffect(Theme::commonShadow());
    setFixedHeight(cardHeight);
    // The tooltip carries the full texts, since the drawn lines may be elided.
    setToolTip(category.categoryDesc.isEmpty() ? category.categoryName
                                               : category.categoryName + QLatin1Char('\n') + category.categoryDesc);
}

void CategoryCardWidget::setCategory(const Category &category)
{
    m_category = category;
    m_cover->setPath(category.categoryCover);
    setToolTip(category.categoryDesc.isEmpty() ? category.categoryName
                                               : category.categoryName + QLatin1Char('\n') + category.categoryDesc);
    update();
}

int CategoryCardWidget::coverHeight() const
{
    // Integer arithmetic: a 154-wide card gives 154*103/77 = 206 pixels of cover, leaving 58 of
    // the 264-pixel card for text and gaps.
    return width() * 103 / 77;
}

QFont CategoryCardWidget::nameFont() const
{
    QFont f = font();
    f.setPixelSize(16);
    f.setWeight(QFont::Medium);
    return f;
}

QFont CategoryCardWidget::descFont() const
{
    QFont f = font();
    f.setPixelSize(14);
    return f;
}

QString CategoryCardWidget::shownName() const
{
    // paintEvent draws this same string, so the getter matches what is on screen.
    return QFontMetrics(nameFont()).elidedText(m_category.categoryName, Qt::ElideRight, width());
}

QString CategoryCardWidget::shownDesc() const
{
    return QFontMetrics(descFont()).elidedText(m_category.categoryDesc, Qt::ElideRight, width());
}

void CategoryCardWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The cover height follows the width, so it is reset on every resize.
    m_cover->setGeometry(0, 0, width(), coverHeight());
}

void CategoryCardWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    int y = coverHeight() + coverToText;

    const QFont name = nameFont();
    const QFontMetrics nameMetrics(name);
    p.setFont(name);
    // underMouse is read at paint time; enterEvent and leaveEvent trigger the repaint that
    // switches the colour.
    p.setPen(underMouse() ? Theme::palette().accent : Theme::palette().text);
    p.drawText(QRect(0, y, width(), nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, shownName());
    y += nameMetrics.height() + nameToDesc;

    const QFont desc = descFont();
    p.setFont(desc);
    p.setPen(Theme::palette().secondaryText);
    p.drawText(QRect(0, y, width(), QFontMetrics(desc).height()), Qt::AlignLeft | Qt::AlignVCenter, shownDesc());
}

void CategoryCardWidget::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    update();
}

void CategoryCardWidget::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    update();
}

void CategoryCardWidget::mousePressEvent(QMouseEvent *event)
{
    // Another button's press clears the flag, so a left release after it is not a click.
    m_leftDown = event->button() == Qt::LeftButton;
    Q_EMIT pressed(event);
    event->accept();
}

void CategoryCardWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs a left press on this card and a left release inside its rect; dragging out and
    // back in before releasing still counts.
    const bool click = m_leftDown && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_leftDown = false;
    event->accept();
    if (click)
        Q_EMIT chosen();
}
