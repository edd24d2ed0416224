/*
 * Finds the memories of earlier years. earlierDays gives each earlier year's local day with
 * today's month and day as a millisecond range, newest year first. yearsAgo tests one note's local
 * date against today. pick keeps the live notes that match and sorts them newest first, and
 * lineText builds the line that offers one of them.
 */
#include "store/OnThisDay.h"

#include "notetext/SearchSnippet.h"
#include "store/NoteDao.h"
#include "store/NoteStatistics.h"

#include <QDateTime>

#include <algorithm>

namespace OnThisDay {

QList<Day> earlierDays(QDate today, int firstYear)
{
    QList<Day> days;
    for (int year = today.year() - 1; year >= firstYear; --year) {
        const QDate day(year, today.month(), today.day());
        // Feb 29 makes an invalid QDate in a non-leap year, so on a Feb 29 only the leap years get
        // an entry.
        if (day.isValid())
            days.append({today.year() - year, NoteStatistics::dayStart(day), NoteStatistics::dayStart(day.addDays(1))});
    }
    return days;
}

int yearsAgo(int64_t time, QDate today)
{
    const QDate day = QDateTime::fromMSecsSinceEpoch(time, Qt::LocalTime).date();
    // The year test leaves out today's own notes and any note dated in a later year.
    if (day.month() != today.month() || day.day() != today.day() || day.year() >= today.year())
        return 0;
    return today.year() - day.year();
}

QList<Note> pick(const QList<Note> &notes, QDate today)
{
    QList<Note> out;
    for (const Note &note : notes) {
        if (note.isRemove == 0 && yearsAgo(note.time, today) > 0)
            out.append(note);
    }
    // Newest first puts the most recent year first, and the newest note of each year before the rest.
    NoteDao::sortByTimeDesc(out);
    return out;
}

QString lineText(const Note &note, QDate today)
{
    const QString title = note.title.trimmed();
    // A title of only spaces counts as empty, so the snippet of the content is shown instead.
    QString shown = title.isEmpty() ? SearchSnippet::make(note.content, QString(), note.partial).text : title;
    if (shown.isEmpty())
        shown = QStringLiteral("(无标题)");
    return QStringLiteral("%1 年前的今天 · %2").arg(yearsAgo(note.time, today)).arg(shown);
}

} // namespace OnThisDay
