/*
 * Keeps the application's look in three file-level variables: the palette in force, the chosen
 * mode, and a stored reading of whether the platform's look is dark. setMode chooses the night or
 * light table from the mode and that reading, then passes it to setPalette. setPalette also pushes
 * the table into Qt's widget palette and emits ThemeNotifier::changed when a different palette
 * object takes over. Style sheets are written with "@role" tokens that qss replaces with the
 * current colours, so each sheet takes the palette in force when it is built. apply must run once
 * on the QApplication: it sets fonts and style, takes the first platform reading and starts
 * ThemeNotifier.
 */
#include "theme/Theme.h"

#include "theme/ThemeNotifier.h"

#include <QApplication>
#include <QFont>
#include <QGraphicsDropShadowEffect>
#include <QPalette>
#include <QRegularExpression>
#include <QStyleFactory>

#include <optional>

namespace {
// Null until setPalette first runs; palette() falls back to the light table meanwhile.
const Palette *g_palette = nullptr;
ThemeMode g_mode = ThemeMode::Light;
// Empty until the first reading. systemPrefersDark and apply fill it only when it is empty, and
// afterwards only setSystemPrefersDark replaces it.
std::optional<bool> g_systemDark;

// QPalette::setColor without a group sets the role in every colour group. Only the three text
// roles get a separate Disabled colour, the hint text.
QPalette qtPalette(const Palette &p)
{
    QPalette pal;
    pal.setColor(QPalette::Window, p.card);
    pal.setColor(QPalette::Base, p.card);
    pal.setColor(QPalette::AlternateBase, p.pageBackground);
    pal.setColor(QPalette::Button, p.card);
    pal.setColor(QPalette::Text, p.text);
    pal.setColor(QPalette::WindowText, p.text);
    pal.setColor(QPalette::ButtonText, p.text);
    pal.setColor(QPalette::BrightText, p.onAccent);
    pal.setColor(QPalette::PlaceholderText, p.secondaryText);
    pal.setColor(QPalette::Highlight, p.accent);
    pal.setColor(QPalette::HighlightedText, p.onAccent);
    pal.setColor(QPalette::Link, p.accent);
    pal.setColor(QPalette::LinkVisited, p.accent);
    pal.setColor(QPalette::ToolTipBase, p.inverseSurface);
    pal.setColor(QPalette::ToolTipText, p.onInverseSurface);
    // The shades Fusion draws frames, bevels and scroll bars with.
    pal.setColor(QPalette::Light, p.card);
    pal.setColor(QPalette::Midlight, p.hoverRow);
    pal.setColor(QPalette::Mid, p.divider);
    pal.setColor(QPalette::Dark, p.divider);
    pal.setColor(QPalette::Shadow, p.shadow);
    pal.setColor(QPalette::Disabled, QPalette::Text, p.hintText);
    pal.setColor(QPalette::Disabled, QPalette::WindowText, p.hintText);
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, p.hintText);
    return pal;
}

void applyQtPalette(const Palette &p)
{
    // Only a widget application has an application-wide widget palette. Under a bare
    // QCoreApplication or QGuiApplication the call is skipped, and only g_palette changes.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::setPalette(qtPalette(p));
}

// Looks a role up by exact, case-sensitive name and always writes found. An unknown name gives
// found false and an invalid QColor: "accent" gives p.accent, while "Accent" is not found.
QColor roleColour(const Palette &p, QStringView role, bool *found)
{
    *found = true;
    if (role == u"accent")
        return p.accent;
    if (role == u"accentHover")
        return p.accentHover;
    if (role == u"accentTint")
        return p.accentTint;
    if (role == u"accentTintStrong")
        return p.accentTintStrong;
    if (role == u"selectedRow")
        return p.selectedRow;
    if (role == u"onAccent")
        return p.onAccent;
    if (role == u"text")
        return p.text;
    if (role == u"secondaryText")
        return p.secondaryText;
    if (role == u"hintText")
        return p.hintText;
    if (role == u"brandText")
        return p.brandText;
    if (role == u"pageBackground")
        return p.pageBackground;
    if (role == u"card")
        return p.card;
    if (role == u"inputBackground")
        return p.inputBackground;
    if (role == u"divider")
        return p.divider;
    if (role == u"hoverRow")
        return p.hoverRow;
    if (role == u"placeholder")
        return p.placeholder;
    if (role == u"positive")
        return p.positive;
    if (role == u"danger")
        return p.danger;
    if (role == u"shadow")
        return p.shadow;
    if (role == u"searchHit")
        return p.searchHit;
    if (role == u"onSearchHit")
        return p.onSearchHit;
    if (role == u"inverseSurface")
        return p.inverseSurface;
    if (role == u"onInverseSurface")
        return p.onInverseSurface;
    *found = false;
    return {};
}
} // namespace

const Palette &Theme::palette()
{
    return g_palette ? *g_palette : Palette::light();
}

void Theme::setPalette(const Palette &palette)
{
    // Palettes are compared by object address, not by colours. Passing the table already in force
    // reapplies the Qt palette but emits nothing, while an equal table at another address counts
    // as other.
    const bool other = &palette != &Theme::palette();
    g_palette = &palette;
    applyQtPalette(palette);
    if (other)
        Q_EMIT ThemeNotifier::instance().changed();
}

ThemeMode Theme::mode()
{
    return g_mode;
}

void Theme::setMode(ThemeMode mode)
{
    g_mode = mode;
    // System counts as night only when the stored system reading is dark. If apply has not taken
    // that reading yet, it is taken here on first use.
    const bool night = mode == ThemeMode::Night || (mode == ThemeMode::System && systemPrefersDark());
    setPalette(night ? Palette::night() : Palette::light());
}

bool Theme::systemPrefersDark()
{
    if (!g_systemDark)
        g_systemDark = readSystemPrefersDark();
    return *g_systemDark;
}

void Theme::setSystemPrefersDark(bool dark)
{
    g_systemDark = dark;
    // Re-running setMode rebuilds the choice from the new reading. In Light or Night mode the
    // reading is only stored and the palette stays.
    if (g_mode == ThemeMode::System)
        setMode(ThemeMode::System);
}

bool Theme::readSystemPrefersDark()
{
    // Without a QGuiApplication there is no platform palette to read, so the look counts as light.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    const QPalette current = QGuiApplication::palette();
    QColor window = current.color(QPalette::Window);
    if (current.resolveMask() != 0) {
        // Our own palette is in force: an empty one lets the platform's show through for a moment.
        QGuiApplication::setPalette(QPalette());
        window = QGuiApplication::palette().color(QPalette::Window);
        QGuiApplication::setPalette(current);
    }
    // QColor lightness runs from 0 to 255, and anything below the midpoint counts as dark. A
    // window of #202020 has lightness 32 and reads dark; #f0f0f0 reads light.
    return window.lightness() < 128;
}

QString Theme::css(const QColor &c)
{
    // Opaque colours use the short hex form. A translucent colour keeps its alpha as a 0–255
    // integer, so red at alpha 128 becomes "rgba(255,0,0,128)".
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QString Theme::qss(QString sheet)
{
    // A token is "@" followed by ASCII letters only, so "@radius;" ends at the semicolon.
    // "@radiuspx" would read as the unknown name "radiuspx" and be left as written.
    static const QRegularExpression token(QStringLiteral("@([A-Za-z]+)"));
    QString out;
    out.reserve(sheet.size());
    qsizetype last = 0;
    auto it = token.globalMatch(sheet);
    while (it.hasNext()) {
        const auto m = it.next();
        // Copies the text between the previous token and this one unchanged. last then moves past
        // the token, so the tail after the final token is appended once the loop ends.
        out += QStringView(sheet).mid(last, m.capturedStart() - last);
        const QStringView name = m.capturedView(1);
        bool found = false;
        const QColor c = roleColour(palette(), name, &found);
        // Colour roles are tried first, then the three radii as bare numbers: "@radius" becomes
        // "8" with no unit. Unknown names such as "@media" are copied back unchanged.
        if (found)
            out += css(c);
        else if (name == u"radius")
            out += QString::number(radius);
        else if (name == u"radiusSmall")
            out += QString::number(radiusSmall);
        else if (name == u"radiusLarge")
            out += QString::number(radiusLarge);
        else
            out += m.captured(0);
        last = m.capturedEnd();
    }
    out += QStringView(sheet).mid(last);
    return out;
}

QGraphicsDropShadowEffect *Theme::commonShadow()
{
    // Created without a parent: the widget that takes it through setGraphicsEffect owns it. The
    // colour is copied from the palette now and does not follow later palette changes.
    auto *effect = new QGraphicsDropShadowEffect;
    effect->setColor(palette().shadow);
    effect->setBlurRadius(3); // blur 1 and spread 0.5, in Qt's blur units
    effect->setOffset(0, 0);
    return effect;
}

void Theme::apply(QApplication &app)
{
    // The substitutions must be registered before the font is set. That way a missing first family
    // falls back to the listed CJK families, in the order given.
    QFont::insertSubstitutions(QStringLiteral("MiSans"),
                               {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"),
                                QStringLiteral("Microsoft YaHei"), QStringLiteral("PingFang SC")});
    QFont::insertSubstitutions(QStringLiteral("DouYu"),
                               {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC")});
    QFont font(QStringLiteral("MiSans"));
    font.setPixelSize(fontBody);
    app.setFont(font);

    // If the Fusion style cannot be created, the platform's default style stays.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    // Read before our palette hides the platform's.
    if (!g_systemDark)
        g_systemDark = readSystemPrefersDark();
    applyQtPalette(palette());
    ThemeNotifier::instance(); // starts watching the system's look
}
