/*
 * Builds the short text shown before a restore. read() handles three kinds of file: a .json dump
 * has its rows counted directly, an encrypted archive reports only the date taken from its name,
 * and a plain ZIP has its central directory scanned for pictures and the dump's time, then its
 * dump entry streamed through a counting sink. current() counts the live diary and its pictures
 * folder, sentence() puts both sets of counts into one Chinese sentence, and describe() runs all
 * three on the global thread pool.
 */
#include "backup/ArchiveSummary.h"

#include "backup/AppArchive.h"
#include "backup/BackupError.h"
#include "backup/BackupName.h"
#include "backup/DataDump.h"
#include "backup/RestoreInterceptor.h"
#include "crypto/ArchiveCipher.h"
#include "store/CategoryDao.h"
#include "store/DiaryTables.h"
#include "store/NoteDao.h"

#include <quazip/quazip.h>
#include <quazip/quazipfileinfo.h>

#include <QDirIterator>
#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Entries under this prefix count as pictures; folder entries, whose names end in "/", are not
// counted.
const QString kFilesPrefix = QStringLiteral("backup/files/");

// The sink's callbacks hold a reference to `counts`, so `counts` must outlive every read that uses
// the sink.
DataDump::Sink countingSink(ArchiveSummary::Counts &counts)
{
    DataDump::Sink sink;
    // A later table of the same name replaces an earlier one on restore: counted the same way.
    sink.beginNotes = [&counts] { counts.notes = counts.trash = 0; };
    sink.noteRow = [&counts](Json &&row, qsizetype) {
        // A row counts as trash only when it is an object whose isRemove is an integer other than
        // 0. A non-object row, a missing key, or a value such as true or "1" counts as a live
        // note.
        const auto removed = row.is_object() ? row.find("isRemove") : row.end();
        if (removed != row.end() && removed->is_number_integer() && removed->get<qint64>() != 0)
            ++counts.trash;
        else
            ++counts.notes;
    };
    sink.beginCategories = [&counts] { counts.categories = 0; };
    sink.categoryRow = [&counts](Json &&, qsizetype) { ++counts.categories; };
    return sink;
}

// The pictures of the archive and the time its dump was written, from the central directory.
void readDirectory(const QString &path, ArchiveSummary &summary)
{
    QuaZip zip(path);
    zip.setUtf8Enabled(true);
    if (!zip.open(QuaZip::mdUnzip))
        throw BackupError(BackupError::Kind::NotArchive, QStringLiteral("%1 is not a ZIP archive").arg(path));
    QuaZipFileInfo64 info;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        // An entry whose info cannot be read ends the scan early; the error check below then
        // decides whether the archive is damaged.
        if (!zip.getCurrentFileInfo(&info))
            break;
        if (info.name == RestoreInterceptor::dumpEntry())
            summary.date = info.dateTime;
        else if (info.name.startsWith(kFilesPrefix) && !info.name.endsWith(QLatin1Char('/')))
            ++summary.counts.pictures;
    }
    // Any error left over from stepping through the entries makes the archive count as damaged.
    if (zip.getZipError() != UNZ_OK)
        throw BackupError(BackupError::Kind::NotArchive, QStringLiteral("%1 is damaged").arg(path));
}

QString countsText(const ArchiveSummary::Counts &c, bool withPictures)
{
    QString text = QStringLiteral("%1 篇日记、回收站 %2 篇、%3 个分类").arg(c.notes).arg(c.trash).arg(c.categories);
    if (withPictures)
        text += QStringLiteral("、%1 张图片").arg(c.pictures);
    return text;
}

} // namespace

ArchiveSummary ArchiveSummary::read(const QString &path)
{
    ArchiveSummary summary;
    const QFileInfo file(path);
    // Chosen by the extension alone. The file's modification time stands in for the date, and
    // withPictures is false because restoring a bare dump keeps the pictures.
    if (path.endsWith(QLatin1String(".json"))) {
        summary.withPictures = false;
        summary.date = file.lastModified();
        DataDump::readFile(path, countingSink(summary.counts));
        return summary;
    }
    if (!file.isFile())
        throw BackupError(BackupError::Kind::NotArchive, QStringLiteral("%1 is not a file").arg(path));
    // Checked before any ZIP reading, so the counts stay at zero and only a parsable name gives a
    // date.
    if (ArchiveCipher::isEncrypted(path)) {
        // What it holds is known only once it is opened with its passphrase.
        summary.encrypted = true;
        if (const std::optional<BackupName::Parsed> named = BackupName::parse(file.fileName()))
            summary.date = named->minute;
        return summary;
    }
    // The directory is read first, so the dump entry's time is already set when a parsed name
    // overrides it.
    readDirectory(path, summary);
    AppArchive::readEntry(path, RestoreInterceptor::dumpEntry(),
                          [&summary](std::istream &in) { DataDump::read(in, countingSink(summary.counts)); });
    // The name tells the minute it was made in; the entry's own time is the fallback.
    if (const std::optional<BackupName::Parsed> named = BackupName::parse(file.fileName()))
        summary.date = named->minute;
    // With neither a parsable name nor a dump entry, the file's modification time is used.
    if (!summary.date.isValid())
        summary.date = file.lastModified();
    return summary;
}

ArchiveSummary::Counts ArchiveSummary::current(DiaryTables tables, const QString &assetPath)
{
    Counts now;
    now.notes = tables.notes().countLive().result();
    now.trash = tables.notes().countTrash().result();
    now.categories = tables.categories().count().result();
    // Hidden and system files in every subfolder are counted; only names ending in ".DS_Store" are
    // skipped.
    QDirIterator files(assetPath, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        files.next();
        if (!files.fileName().endsWith(QLatin1String(".DS_Store")))
            ++now.pictures;
    }
    return now;
}

QString ArchiveSummary::sentence(const ArchiveSummary &archive, const Counts &now)
{
    // An invalid date is shown as "日期未知" ("date unknown").
    const QString date =
        archive.date.isValid() ? archive.date.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QStringLiteral("日期未知");
    // Only the current counts are shown, because an unopened archive's counts are unknown.
    if (archive.encrypted)
        return QStringLiteral("加密的备份（%1）；将替换当前的 %2。").arg(date, countsText(now, archive.withPictures));
    return QStringLiteral("备份（%1）含 %2；将替换当前的 %3。")
        .arg(date, countsText(archive.counts, archive.withPictures), countsText(now, archive.withPictures));
}

QFuture<QString> ArchiveSummary::describe(DiaryTables tables, const QString &path, const QString &assetPath)
{
    // The lambda captures tables, path and assetPath by value, so the work keeps its own copies of
    // them.
    return QtConcurrent::run(QThreadPool::globalInstance(),
                             [tables, path, assetPath] { return sentence(read(path), current(tables, assetPath)); });
}
