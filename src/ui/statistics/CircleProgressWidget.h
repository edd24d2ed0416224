/*
 * Declares the fixed-size ring widget; the percentage is read back from the painter it holds, and
 * the caption from its label.
 */
#pragma once

#include "statistics/CircleProgressPainter.h"

#include <QWidget>

class QLabel;

// The day card's ring, 113 × 113, with the caption "完成了<percentage>%" in its middle.
class CircleProgressWidget final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int side = 113;

    explicit CircleProgressWidget(int percentage, QWidget *parent = nullptr);

    int percentage() const { return m_painter.percentage(); }
    void setPercentage(int percentage);
    QString caption() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CircleProgressPainter m_painter;
    QLabel *m_caption;
};
