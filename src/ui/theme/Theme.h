#pragma once

#include "theme/Palette.h"
#include "theme/ThemeMode.h"

#include <QString>

class QApplication;
class QGraphicsDropShadowEffect;

// The look of the whole application: the palette in force, radii, font sizes, the common shadow,
// and style sheets written with colour role names.
class Theme final
{
public:
    static const Palette &palette();
    // Makes `palette` the one in force, for Qt's own widgets too, and tells ThemeNotifier when it
    // is another one. Widgets built afterwards take its colours.
    static void setPalette(const Palette &palette);

    // The look chosen; Light until set.
    static ThemeMode mode();
    // Chooses the look and puts its palette in force: Light the light table, Night the night table,
    // System the one that matches systemPrefersDark().
    static void setMode(ThemeMode mode);
    // Whether the system's own look is dark, as last read (read once on first use).
    static bool systemPrefersDark();
    // Records the system's look; while the mode is System its palette follows at once.
    static void setSystemPrefersDark(bool dark);
    // Reads the platform's palette: dark when its window colour is dark. Needs a QGuiApplication.
    static bool readSystemPrefersDark();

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
    // secondaryText, hintText, brandText, pageBackground, card, inputBackground, divider, hoverRow, placeholder,
    // danger, positive, shadow, inverseSurface, onInverseSurface) and "@radius", "@radiusSmall", "@radiusLarge" by its
    // value.
    static QString qss(QString sheet);

    // The common card shadow: soft, small, no offset.
    static QGraphicsDropShadowEffect *commonShadow();

    // Fonts ("MiSans" falling back to the system's CJK sans), the Fusion style and the Qt palette.
    static void apply(QApplication &app);
};
