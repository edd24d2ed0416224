#include "theme/Theme.h"

#include <QApplication>
#include <QFont>
#include <QGraphicsDropShadowEffect>
#include <QPalette>
#include <QRegularExpression>
#include <QStyleFactory>

namespace {
const Palette *g_palette = nullptr;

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
    g_palette = &palette;
}

QString Theme::css(const QColor &c)
{
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QString Theme::qss(QString sheet)
{
    static const QRegularExpression token(QStringLiteral("@([A-Za-z]+)"));
    QString out;
    out.reserve(sheet.size());
    qsizetype last = 0;
    auto it = token.globalMatch(sheet);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(sheet).mid(last, m.capturedStart() - last);
        const QStringView name = m.capturedView(1);
        bool found = false;
        const QColor c = roleColour(palette(), name, &found);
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
    auto *effect = new QGraphicsDropShadowEffect;
    effect->setColor(palette().shadow);
    effect->setBlurRadius(3); // blur 1 and spread 0.5, in Qt's blur units
    effect->setOffset(0, 0);
    return effect;
}

void Theme::apply(QApplication &app)
{
    QFont::insertSubstitutions(QStringLiteral("MiSans"),
                               {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"),
                                QStringLiteral("Microsoft YaHei"), QStringLiteral("PingFang SC")});
    QFont::insertSubstitutions(QStringLiteral("DouYu"),
                               {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC")});
    QFont font(QStringLiteral("MiSans"));
    font.setPixelSize(fontBody);
    app.setFont(font);

    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    const Palette &p = palette();
    QPalette pal;
    pal.setColor(QPalette::Window, p.card);
    pal.setColor(QPalette::Base, p.card);
    pal.setColor(QPalette::AlternateBase, p.pageBackground);
    pal.setColor(QPalette::Button, p.card);
    pal.setColor(QPalette::Text, p.text);
    pal.setColor(QPalette::WindowText, p.text);
    pal.setColor(QPalette::ButtonText, p.text);
    pal.setColor(QPalette::PlaceholderText, p.secondaryText);
    pal.setColor(QPalette::Highlight, p.accent);
    pal.setColor(QPalette::HighlightedText, p.onAccent);
    pal.setColor(QPalette::Link, p.accent);
    pal.setColor(QPalette::ToolTipBase, p.inverseSurface);
    pal.setColor(QPalette::ToolTipText, p.onInverseSurface);
    app.setPalette(pal);
}
