/*
 * Picks the archives to delete by sorting the readable names newest first and marking the newest
 * one of each day, ISO week and month, up to the limits given for each. A name is kept when any of
 * the three passes marks it. Everything else is returned, oldest first. Names that parse() rejects
 * never enter the list, so they are never returned.
 */
#include "backup/BackupRotation.h"

#include "backup/BackupName.h"

#include <QSet>

#include <algorithm>
#include <functional>

namespace {

struct Dated
{
    QString name;
    BackupName::Parsed parsed;
    QDate day() const { return parsed.minute.date(); }
};

// Keeps the newest archive of each of the first `count` periods met, walking from the newest.
void keepNewestPer(const QList<Dated> &newestFirst, int count, const std::function<int(QDate)> &period,
                   QSet<QString> &kept)
{
    QSet<int> seen;
    for (const Dated &d : newestFirst) {
        // Stops once `count` distinct periods have each kept an archive.
        if (int(seen.size()) >= count)
            return;
        const int key = period(d.day());
        // Walking newest first, the first archive of a period is its newest, so later ones of the
        // same period are passed over.
        if (seen.contains(key))
            continue;
        seen.insert(key);
        kept.insert(d.name);
    }
}

} // namespace

QStringList BackupRotation::toDelete(const QStringList &names)
{
    QList<Dated> newestFirst;
    for (const QString &name : names) {
        if (const std::optional<BackupName::Parsed> parsed = BackupName::parse(name))
            newestFirst.append({name, *parsed});
    }
    // Newest first, as BackupName::isOlder orders them (each name read once).
    std::sort(newestFirst.begin(), newestFirst.end(), [](const Dated &a, const Dated &b) {
        if (a.parsed.minute != b.parsed.minute)
            return a.parsed.minute > b.parsed.minute;
        return a.parsed.sequence > b.parsed.sequence;
    });

    QSet<QString> kept;
    keepNewestPer(
        newestFirst, keepDays, [](QDate d) { return int(d.toJulianDay()); }, kept);
    keepNewestPer(
        newestFirst, keepWeeks,
        [](QDate d) {
            // Near the turn of a year the ISO week can belong to the next or the previous year, so
            // that year comes from weekNumber(); week 3 of year Y gives Y × 100 + 3.
            int year = 0;
            const int week = d.weekNumber(&year);
            return year * 100 + week;
        },
        kept);
    keepNewestPer(
        newestFirst, keepMonths, [](QDate d) { return d.year() * 100 + d.month(); }, kept);

    QStringList doomed;
    // Walking the newest-first list backwards gives the oldest first.
    for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it) {
        if (!kept.contains(it->name))
            doomed.append(it->name);
    }
    return doomed;
}
