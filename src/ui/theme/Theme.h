#pragma once

#include "theme/Palette.h"

#include <QString>

class QApplication;
class QGraphicsDropShadowEffect;

// The look of the whole application: the palette in force, radii, font sizes, the common shadow,
// and style sheets written with colour role names.
class Theme final
{
public:
    static const Palette &palette();
    // Makes `palette` the one in force. Widgets built afterwards take its colours.
    static void setPalette(const Palette &palette);

    // Corner radii in pixels.
    static constexpr int radiusSmall = 4;
    static constexpr int radius = 8;
    static constexpr int radiusLarge = 12;

    // Font pixel sizes.
    static constexpr int fontSmall = 12;
    static constexpr int fontBody = 14;
    static constexpr int fontSubtitle = 16;
    static constexpr int fontTitle = 18;
    static constexpr int fontLarge = 22;

    // "#rrggbb", or "rgba(r,g,b,a)" for a translucent colour, for style sheets.
    static QString css(const QColor &colour);
    // Replaces each "@role" (accent, accentHover, accentTint, accentTintStrong, selectedRow, onAccent, text,
    // secondaryText, hintText, pageBackground, card, inputBackground, divider, hoverRow, placeholder,
    // danger, positive, shadow, inverseSurface, onInverseSurface) and "@radius", "@radiusSmall", "@radiusLarge" by its
    // value.
    static QString qss(QString sheet);

    // The common card shadow: soft, small, no offset.
    static QGraphicsDropShadowEffect *commonShadow();

    // Fonts ("MiSans" falling back to the system's CJK sans), the Fusion style and the Qt palette.
    static void apply(QApplication &app);
};
