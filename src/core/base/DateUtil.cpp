/*
 * Formats epoch milliseconds as date text in local time, through one converting helper.
 */
#include "base/DateUtil.h"

#include <QDateTime>
#include <QLocale>

namespace {
QDateTime local(int64_t ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
}
} // namespace

QString DateUtil::getTimeText(int64_t ms)
{
    return local(ms).toString(QStringLiteral("yyyy/MM/dd"));
}

QString DateUtil::getMonth(int64_t ms)
{
    return QString::number(local(ms).date().month());
}

QString DateUtil::getYear(int64_t ms)
{
    return local(ms).toString(QStringLiteral("yyyy"));
}

QString DateUtil::format(int64_t ms, const QString &pattern)
{
    // The C locale keeps names such as months in English whatever the user's language.
    return QLocale::c().toString(local(ms), pattern);
}
