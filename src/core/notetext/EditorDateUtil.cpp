/*
 * Moves an instant to another calendar day, keeping its local wall-clock time.
 */
#include "notetext/EditorDateUtil.h"

#include <QDateTime>
#include <QTimeZone>

int64_t EditorDateUtil::moveToDate(int64_t timeMs, QDate day)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(timeMs, Qt::LocalTime);
    return QDateTime(day, local.time(), Qt::LocalTime).toMSecsSinceEpoch();
}
