#pragma once

#include <QColor>

// The colours of one look of the application, by role. Every widget takes its colours from the
// palette in force (Theme::palette()); a look is one table in Palette.cpp.
struct Palette
{
    QColor accent;           // buttons, selected icons, links, the progress ring
    QColor accentHover;      // an accent control under the pointer
    QColor accentTint;       // light accent fill behind accent text (secondary buttons, chips)
    QColor accentTintStrong; // the same fill pressed or hovered
    QColor selectedRow;      // the selected card or menu row
    QColor onAccent;         // text and icons drawn on the accent colour

    QColor text;          // body text and titles
    QColor secondaryText; // dates, descriptions, placeholders
    QColor hintText;      // disabled text, faint hints
    QColor brandText;     // the product name beside the logo

    QColor pageBackground;  // the grey behind cards and lists
    QColor card;            // cards, dialogs, panels, the editor
    QColor inputBackground; // text fields
    QColor divider;         // lines between parts and field borders
    QColor hoverRow;        // a navigation row under the pointer
    QColor placeholder;     // the box where a picture has not arrived yet

    QColor danger;           // destructive actions and error text
    QColor positive;         // a good state (the corner ribbon); text on it is onAccent
    QColor shadow;           // the common card shadow
    QColor searchHit;        // behind the words a search found (cards, preview)
    QColor onSearchHit;      // those words themselves
    QColor inverseSurface;   // the message bar
    QColor onInverseSurface; // text on the message bar

    bool dark = false;

    static const Palette &light();
    static const Palette &night();
};
