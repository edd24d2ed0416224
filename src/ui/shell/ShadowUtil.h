#pragma once

class QGraphicsDropShadowEffect;

class ShadowUtil final
{
public:
    // The common card shadow: grey at 30 % opacity, a soft small blur, no offset.
    static QGraphicsDropShadowEffect *getCommonShadow();
};
