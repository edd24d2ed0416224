#include "stats/WritingDays.h"

#include "store/NoteStatistics.h"

#include <QDateTime>

QMap<QDate, int64_t> WritingDays::collect(const QList<NoteStatRow> &rows, QDate today)
{
    QMap<QDate, int64_t> days;
    const int64_t end = NoteStatistics::dayStart(today.addDays(1));
    // Rows come newest first, several to a day: the local day is worked out once per run of a day.
    QDate day;
    int64_t dayFrom = 0;
    int64_t dayTo = 0;
    for (const NoteStatRow &r : rows) {
        if (r.time >= end)
            continue;
        if (!day.isValid() || r.time < dayFrom || r.time >= dayTo) {
            day = QDateTime::fromMSecsSinceEpoch(r.time, Qt::LocalTime).date();
            dayFrom = NoteStatistics::dayStart(day);
            dayTo = NoteStatistics::dayStart(day.addDays(1));
        }
        days[day] += r.written;
    }
    return days;
}

WritingDays::Streaks WritingDays::streaks(const QMap<QDate, int64_t> &days, QDate today)
{
    Streaks s;
    int run = 0;
    QDate previous;
    for (auto it = days.keyBegin(); it != days.keyEnd(); ++it) {
        if (*it > today)
            break;
        run = previous.isValid() && previous.addDays(1) == *it ? run + 1 : 1;
        s.longest = std::max(s.longest, run);
        previous = *it;
    }
    // The run that ends with the last day written is current while that day is today or yesterday.
    if (previous.isValid() && previous >= today.addDays(-1))
        s.current = run;
    return s;
}

int WritingDays::level(std::optional<int64_t> written)
{
    if (!written)
        return 0;
    int shade = 1;
    for (int64_t floor : levelFloors)
        shade += *written >= floor;
    return shade;
}

QPoint WritingDays::cell(QDate day)
{
    const QDate first(day.year(), 1, 1);
    const QDate firstMonday = NoteStatistics::mondayOf(first);
    return QPoint(int(firstMonday.daysTo(day) / 7), day.dayOfWeek() - 1);
}

QDate WritingDays::dayAt(int year, QPoint at)
{
    if (at.y() < 0 || at.y() > 6 || at.x() < 0)
        return {};
    const QDate day = NoteStatistics::mondayOf(QDate(year, 1, 1)).addDays(7 * at.x() + at.y());
    return day.year() == year ? day : QDate();
}
