#pragma once

#include <QDate>
#include <QMap>
#include <QWidget>

#include <cstdint>

// One calendar year of writing: a square per day, weeks as columns from Monday to Sunday, shaded by
// the day's characters (WritingDays::level). Hovering a day shows its date and count; clicking a day
// with notes asks for it (daySelected).
class WritingHeatMapWidget final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int cell = 9;
    static constexpr int gap = 2;

    explicit WritingHeatMapWidget(QWidget *parent = nullptr);

    // The written days of every year, and the year shown.
    void setDays(const QMap<QDate, int64_t> &days);
    void setYear(int year);
    int year() const { return m_year; }

    // Where a day of the year shown is drawn (empty for another year), and the day under a point.
    QRect cellRect(QDate day) const;
    QDate dayAt(QPoint pos) const;
    // The text on hover: "2024年6月12日：1234 字", or "2024年6月12日：没有日记".
    QString hoverText(QDate day) const;
    // The colour of a shade (0 … WritingDays::levels - 1) in the palette in force.
    static QColor shade(int level);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void daySelected(QDate day);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPoint origin() const;

    QMap<QDate, int64_t> m_days;
    int m_year;
};
