/*
 * Lays out the brand block in a 50-pixel-high row. The 40 × 40 logo is followed by 16 pixels of
 * space, then a column holding the bold 20-pixel name over the bold 12-pixel slogan with a 5-pixel
 * gap. Stretches keep the whole block pushed to the left.
 */
#include "controls/LogoWidget.h"

#include "controls/LabelUtil.h"
#include "theme/IconUtil.h"
#include "theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

LogoWidget::LogoWidget(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(50);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *logo = new QLabel(this);
    logo->setFixedSize(40, 40);
    // The pixmap is rendered at the widget's device pixel ratio so it stays sharp on high-DPI
    // screens.
    logo->setPixmap(IconUtil::pixmap(QStringLiteral("assets/images/ic_logo.png"), {40, 40}, devicePixelRatioF()));
    row->addWidget(logo, 0, Qt::AlignVCenter);
    row->addSpacing(16);

    auto *lines = new QVBoxLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    auto *nameRow = new QHBoxLayout;
    nameRow->setContentsMargins(0, 0, 0, 0);
    nameRow->setSpacing(0);
    m_name = LabelUtil::make(QStringLiteral("Orvalen"), 20, Theme::palette().brandText, this, true);
    nameRow->addWidget(m_name);
    nameRow->addSpacing(10);
    // The stretch keeps the name at the left of its row instead of spread across it.
    nameRow->addStretch(1);
    lines->addLayout(nameRow);
    lines->addSpacing(5);
    m_slogan = LabelUtil::make(QStringLiteral("记录美好时光"), 12, Theme::palette().secondaryText, this, true);
    lines->addWidget(m_slogan);
    row->addLayout(lines);
    // The trailing stretch gives any extra width to empty space, so the logo and text stay
    // together at the left.
    row->addStretch(1);
}
