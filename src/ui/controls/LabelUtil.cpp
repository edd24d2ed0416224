/*
 * Builds a QLabel with the given pixel size, weight and colour.
 */
#include "controls/LabelUtil.h"

#include <QLabel>

QLabel *LabelUtil::make(const QString &text, int pixelSize, const QColor &colour, QWidget *parent, bool bold)
{
    auto *label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    label->setFont(f);
    QPalette pal = label->palette();
    // The colour is set through the label's WindowText palette entry, not a stylesheet, so a
    // stylesheet that sets a colour for labels would take precedence over it.
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
    return label;
}
