#pragma once

class QPainter;
class QSizeF;

// Draws the progress ring: the track, a whole circle 9 wide in the accent's tint, and over it one open
// arc in the accent colour from the top of the circle clockwise by percentage × 3.6 degrees (100 % and
// more close the ring), on the circle of radius half the smaller side whose centre lies that radius
// from the left and top edges.
class CircleProgressPainter final
{
public:
    static constexpr int strokeWidth = 9;

    explicit CircleProgressPainter(int percentage) : m_percentage(percentage) {}

    int percentage() const { return m_percentage; }
    void paint(QPainter &painter, const QSizeF &size) const;

private:
    int m_percentage;
};
