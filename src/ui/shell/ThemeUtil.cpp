/*
 * Sets the application-wide font, widget style and light palette on the QApplication.
 */
#include "shell/ThemeUtil.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyleFactory>

void ThemeUtil::apply(QApplication &app)
{
    // Where MiSans is not installed, Qt tries these families in the order given, so Chinese text
    // still gets a sans face; DouYu falls back the same way to the two Noto families.
    QFont::insertSubstitutions(QStringLiteral("MiSans"),
                               {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"),
                                QStringLiteral("Microsoft YaHei"), QStringLiteral("PingFang SC")});
    QFont::insertSubstitutions(QStringLiteral("DouYu"),
                               {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC")});
    QFont font(QStringLiteral("MiSans"));
    font.setPixelSize(14);
    app.setFont(font);

    // QStyleFactory returns null when Fusion is not available, and the platform style then stays.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    // The palette is set after the style, because changing the style puts the application palette
    // back to its defaults; roles not set here keep the default colours.
    QPalette pal;
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::AlternateBase, QColor::fromRgba(pageGrey));
    pal.setColor(QPalette::Button, Qt::white);
    pal.setColor(QPalette::Text, QColor(0x22, 0x22, 0x22));
    pal.setColor(QPalette::WindowText, QColor(0x22, 0x22, 0x22));
    pal.setColor(QPalette::ButtonText, QColor(0x22, 0x22, 0x22));
    pal.setColor(QPalette::PlaceholderText, QColor::fromRgba(greyText));
    pal.setColor(QPalette::Highlight, QColor::fromRgba(accent));
    pal.setColor(QPalette::HighlightedText, Qt::white);
    pal.setColor(QPalette::Link, QColor::fromRgba(accent));
    app.setPalette(pal);
}
