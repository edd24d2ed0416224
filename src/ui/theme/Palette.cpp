/*
 * Builds the application's two looks as function-local statics, each filled once by a lambda on
 * first call and then returned by reference for the rest of the program. rgb goes through
 * QColor::fromRgba, so every literal carries its alpha in the top byte and the colours are opaque;
 * the shadows alone are built from components with a partial alpha. Both tables set the same
 * roles, and any role left out would stay an invalid default QColor.
 */
#include "theme/Palette.h"

namespace {
QColor rgb(QRgb value)
{
    return QColor::fromRgba(value);
}
} // namespace

const Palette &Palette::light()
{
    static const Palette p = [] {
        Palette l;
        // IconUtil looks for this accent and the light secondaryText, hintText and text in SVG
        // files, so changing them changes which drawn colours get recoloured under the other look.
        l.accent = rgb(0xFF7948EA);
        l.accentHover = rgb(0xFF8A5FF0);
        l.accentTint = rgb(0xFFF3EFFD);
        l.accentTintStrong = rgb(0xFFE7DEFB);
        l.selectedRow = rgb(0xFFF8F6FE);
        l.onAccent = rgb(0xFFFFFFFF);
        l.text = rgb(0xFF1F1F1F);
        l.secondaryText = rgb(0xFF70787F);
        l.hintText = rgb(0xFFA0A6AC);
        l.brandText = rgb(0xFF1C2B5A);
        l.pageBackground = rgb(0xFFF7F7F7);
        l.card = rgb(0xFFFFFFFF);
        l.inputBackground = rgb(0xFFFAFAFA);
        l.divider = rgb(0xFFE6E6EA);
        l.hoverRow = rgb(0xFFF8F7FC);
        l.placeholder = rgb(0xFFF0EEF6);
        l.danger = rgb(0xFFE5484D);
        l.positive = rgb(0xFF2EA04E);
        l.shadow = QColor(128, 128, 128, 77);
        l.searchHit = rgb(0xFFFFE382);
        l.onSearchHit = rgb(0xFF1F1F1F);
        l.inverseSurface = rgb(0xFF323232);
        l.onInverseSurface = rgb(0xFFFFFFFF);
        // The dark flag is read by IconUtil's cache key and by the word cloud's choice between
        // lighter and darker shades.
        l.dark = false;
        return l;
    }();
    return p;
}

const Palette &Palette::night()
{
    // Holds the same roles as light(), so widgets can switch looks by swapping the palette
    // reference alone.
    static const Palette p = [] {
        Palette d;
        d.accent = rgb(0xFF9A78F2);
        d.accentHover = rgb(0xFFAB8FF5);
        d.accentTint = rgb(0xFF2E2642);
        d.accentTintStrong = rgb(0xFF3B3056);
        d.selectedRow = rgb(0xFF2A2438);
        d.onAccent = rgb(0xFFFFFFFF);
        d.text = rgb(0xFFE8E8EC);
        d.secondaryText = rgb(0xFF9BA2A9);
        d.hintText = rgb(0xFF6B7178);
        d.brandText = rgb(0xFFC9D3F5);
        d.pageBackground = rgb(0xFF17171C);
        d.card = rgb(0xFF222228);
        d.inputBackground = rgb(0xFF2A2A31);
        d.divider = rgb(0xFF3A3A42);
        d.hoverRow = rgb(0xFF26262D);
        d.placeholder = rgb(0xFF2C2A35);
        d.danger = rgb(0xFFFF6B70);
        d.positive = rgb(0xFF3FB860);
        d.shadow = QColor(0, 0, 0, 120);
        d.searchHit = rgb(0xFF6B5310);
        d.onSearchHit = rgb(0xFFFFF3CF);
        d.inverseSurface = rgb(0xFFE8E8EC);
        d.onInverseSurface = rgb(0xFF17171C);
        d.dark = true;
        return d;
    }();
    return p;
}
