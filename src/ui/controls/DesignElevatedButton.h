#pragma once

#include <QPushButton>

#include <functional>

// A raised button filled with one colour, its label centred across the whole width.
class DesignElevatedButton final : public QPushButton
{
    Q_OBJECT
public:
    DesignElevatedButton(const QColor &backgroundColor, const QColor &textColor, const QString &text,
                         std::function<void()> onPressed, QWidget *parent = nullptr);
};
