/*
 * A QPushButton styled entirely by a stylesheet built from the two colours. Hover and pressed
 * states are derived from the background colour, and the common shadow is added. The optional
 * callback is connected to clicked.
 */
#include "controls/DesignElevatedButton.h"

#include "theme/Theme.h"

#include <QGraphicsDropShadowEffect>

DesignElevatedButton::DesignElevatedButton(const QColor &backgroundColor, const QColor &textColor, const QString &text,
                                           std::function<void()> onPressed, QWidget *parent)
    : QPushButton(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(36);
    // HexArgb keeps the colours' alpha. lighter(108) makes the hover colour 8% lighter and
    // darker(110) makes the pressed colour 10% darker than the background.
    setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 5px;"
                                 " padding: 6px 16px; font-size: 14px; }"
                                 "QPushButton:hover { background: %3; }"
                                 "QPushButton:pressed { background: %4; }")
                      .arg(backgroundColor.name(QColor::HexArgb), textColor.name(QColor::HexArgb),
                           backgroundColor.lighter(108).name(QColor::HexArgb),
                           backgroundColor.darker(110).name(QColor::HexArgb)));
    setGraphicsEffect(Theme::commonShadow());
    // With no callback nothing is connected; the button still clicks but does nothing.
    if (onPressed)
        connect(this, &QPushButton::clicked, this, [onPressed = std::move(onPressed)] { onPressed(); });
}
