#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

// Plain labels drawn in a palette colour.
class LabelUtil final
{
public:
    // A label at `pixelSize` in `colour`, bold when asked.
    static QLabel *make(const QString &text, int pixelSize, const QColor &colour, QWidget *parent, bool bold = false);
};
