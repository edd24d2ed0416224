#include "store/WritingDays.h"

#include "store/NoteStatistics.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <limits>

namespace {

constexpr int64_t kDayMs = 86400000;

// The local dates of instants between two bounds. Asking the C library for each instant is slow, so
// the zone's offsets from UTC are taken once, with the instants where they change, and each instant's
// date is worked out from its offset. Where the zone's rules cannot be read (or disagree with the
// local time at the bounds) each instant is converted as before.
class LocalDates
{
public:
    LocalDates(int64_t from, int64_t to)
    {
        const QTimeZone zone = QTimeZone::systemTimeZone();
        if (!zone.isValid() || from > to)
            return;
        const QDateTime start = QDateTime::fromMSecsSinceEpoch(from, Qt::UTC);
        m_starts.append(std::numeric_limits<int64_t>::min());
        m_offsets.append(int64_t(zone.offsetFromUtc(start)) * 1000);
        if (zone.hasTransitions()) {
            for (const QTimeZone::OffsetData &t :
                 zone.transitions(start, QDateTime::fromMSecsSinceEpoch(to, Qt::UTC))) {
                m_starts.append(t.atUtc.toMSecsSinceEpoch());
                m_offsets.append(int64_t(t.offsetFromUtc) * 1000);
            }
        }
        m_fast = slow(from) == fast(from) && slow(to) == fast(to);
    }

    QDate date(int64_t ms) const { return m_fast ? fast(ms) : slow(ms); }

private:
    static QDate slow(int64_t ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).date(); }
    QDate fast(int64_t ms) const
    {
        if (m_starts.isEmpty())
            return {};
        const auto k = std::upper_bound(m_starts.begin(), m_starts.end(), ms) - m_starts.begin() - 1;
        const int64_t local = ms + m_offsets[k];
        const int64_t day = local >= 0 ? local / kDayMs : -((-local + kDayMs - 1) / kDayMs);
        return QDate(1970, 1, 1).addDays(day);
    }

    QList<int64_t> m_starts; // where each offset starts to hold, oldest first
    QList<int64_t> m_offsets;
    bool m_fast = false;
};

} // namespace

QMap<QDate, int64_t> WritingDays::collect(const QList<NoteStatRow> &rows, QDate today)
{
    QMap<QDate, int64_t> days;
    const int64_t end = NoteStatistics::dayStart(today.addDays(1));
    // Rows come newest first.
    const auto first = std::find_if(rows.cbegin(), rows.cend(), [end](const NoteStatRow &r) { return r.time < end; });
    if (first == rows.cend())
        return days;
    const LocalDates dates(rows.last().time, first->time);
    for (auto it = first; it != rows.cend(); ++it)
        days[dates.date(it->time)] += it->written;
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
