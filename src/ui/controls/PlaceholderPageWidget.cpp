/*
 * Shows a title in 24-pixel type at the top left of the page, with nothing else on it.
 */
#include "controls/PlaceholderPageWidget.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderPageWidget::PlaceholderPageWidget(const QString &title, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 28, 32, 28);
    auto *label = new QLabel(title, this);
    QFont f = label->font();
    f.setPixelSize(24);
    label->setFont(f);
    layout->addWidget(label);
    // The stretch takes the remaining height, keeping the title at the top.
    layout->addStretch(1);
}
