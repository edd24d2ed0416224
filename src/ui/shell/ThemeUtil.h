#pragma once

#include <QColor>

class QApplication;

// Colours and fonts of the whole application.
class ThemeUtil final
{
public:
    static constexpr QRgb accent = 0xFF7948EA;
    static constexpr QRgb greyText = 0xFF70787F;
    static constexpr QRgb selectedRow = 0xFFF8F6FE;
    static constexpr QRgb pageGrey = 0xFFF7F7F7;

    // A white theme with the purple accent and "MiSans" (falling back to the system's CJK sans).
    static void apply(QApplication &app);
};
