/*
 * Makes, reads and orders archive names of the two forms, using one minute format for both writing
 * and reading. parse() gives the minute and sequence that firstFree() and isOlder() work with.
 */
#include "backup/BackupName.h"

#include "backup/BackupError.h"

#include <QRegularExpression>

namespace {

const QString kSuffix = QStringLiteral("-backup.zip");
const QString kMinuteFormat = QStringLiteral("yyyy-MM-dd-HH-mm");

} // namespace

QString BackupName::make(const QDateTime &localTime, int sequence)
{
    const QString minute = localTime.toString(kMinuteFormat);
    // For minute M, sequence 1 (or less) gives "M-backup.zip" and sequence 3 gives
    // "M-3-backup.zip".
    return sequence <= 1 ? minute + kSuffix : minute + QLatin1Char('-') + QString::number(sequence) + kSuffix;
}

std::optional<BackupName::Parsed> BackupName::parse(const QString &name)
{
    // The sequence is 1 to 6 digits and never starts with 0, so a name such as "M-01-backup.zip"
    // is not read.
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}-\\d{2}-\\d{2})(?:-([1-9]\\d{0,5}))?-backup\\.zip$"));
    const QRegularExpressionMatch m = pattern.match(name);
    if (!m.hasMatch())
        return std::nullopt;
    Parsed parsed;
    // The pattern only checks the digit shape; this step rejects impossible values such as month
    // 13.
    parsed.minute = QDateTime::fromString(m.captured(1), kMinuteFormat);
    if (!parsed.minute.isValid())
        return std::nullopt;
    // A plain name keeps the default sequence 1.
    if (m.capturedLength(2) > 0)
        parsed.sequence = m.captured(2).toInt();
    return parsed;
}

bool BackupName::isArchive(const QString &name)
{
    // ".ZIP" counts as well.
    return name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive) && !name.endsWith(QLatin1Char('/'));
}

QString BackupName::firstFree(const QDateTime &localTime, const std::function<bool(const QString &)> &taken, int tries)
{
    for (int sequence = 1; sequence <= tries; ++sequence) {
        const QString name = make(localTime, sequence);
        if (!taken(name))
            return name;
    }
    // Reached only after sequences 1 to `tries` were all taken; with `tries` 0 or less, no name is
    // tried at all.
    throw BackupError(BackupError::Kind::FileIo,
                      QStringLiteral("every archive name of %1 is taken").arg(localTime.toString(kMinuteFormat)));
}

bool BackupName::isOlder(const QString &a, const QString &b)
{
    const std::optional<Parsed> pa = parse(a);
    const std::optional<Parsed> pb = parse(b);
    // A name that cannot be read comes first; two unreadable names are older than neither.
    if (!pa || !pb)
        return !pa && pb;
    if (pa->minute != pb->minute)
        return pa->minute < pb->minute;
    return pa->sequence < pb->sequence;
}
