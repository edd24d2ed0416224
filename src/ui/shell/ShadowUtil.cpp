/*
 * Builds a new drop-shadow effect on each call; the widget it is set on takes ownership of it.
 */
#include "shell/ShadowUtil.h"

#include <QColor>
#include <QGraphicsDropShadowEffect>

QGraphicsDropShadowEffect *ShadowUtil::getCommonShadow()
{
    auto *effect = new QGraphicsDropShadowEffect;
    QColor grey(Qt::gray);
    grey.setAlphaF(0.3);
    effect->setColor(grey);
    effect->setBlurRadius(3); // blur 1 and spread 0.5, in Qt's blur units
    effect->setOffset(0, 0);
    return effect;
}
