/*
 * Builds the Markdown export in a hidden temporary folder beside the destination and renames that
 * folder onto the destination in finish. begin checks the destination and creates the staging
 * folder. Each add writes one note file under a year folder and copies every picture the note
 * refers to into assets/. The calls must come in the order begin, add, finish, because add and
 * finish use m_staging, which only begin creates. m_copied, m_assets and m_years keep their
 * contents across add calls, so a picture shared by several notes is copied only once.
 */
#include "exchange/MarkdownFolderWriter.h"

#include "base/Errors.h"
#include "exchange/ExportPictures.h"
#include "exchange/NoteMarkdownFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// Opens the file write-only and unbuffered. A failed open, or a write that stores fewer bytes than
// given, throws FileError carrying the path and Qt's error text.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(bytes) != bytes.size())
        throw FileError(QStringLiteral("无法写入 %1：%2").arg(path, file.errorString()));
}

} // namespace

QString MarkdownFolderWriter::linkTo(const QString &name)
{
    // These characters would end or break a Markdown link target. Each becomes %XX, two uppercase
    // hex digits of its UTF-16 code unit, which is always enough here because all of them are
    // ASCII. For example, "a b(1).png" becomes "../assets/a%20b%281%29.png".
    static const QString special = QStringLiteral(" %()<>[]#?\"'`\\");
    QString out = QStringLiteral("../assets/");
    for (QChar c : name) {
        if (special.contains(c))
            out += QStringLiteral("%%1").arg(uint(c.unicode()), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

void MarkdownFolderWriter::begin(const ExportRequest &request, int)
{
    // The path is made absolute and cleaned, so the checks here, the rmdir and rename in finish
    // and the summary path all name the same place whatever the working directory is.
    m_destination = QDir::cleanPath(QFileInfo(request.destination).absoluteFilePath());
    const QFileInfo target(m_destination);
    // A missing destination or an empty folder passes. A file, or a folder with any entry (hidden
    // and system entries included), throws before anything is written.
    if (target.exists() &&
        (!target.isDir() ||
         !QDir(m_destination).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)))
        throw FileError(QStringLiteral("目标已存在且不是空文件夹：%1").arg(m_destination));
    // The staging folder is created in the destination's parent, so the rename in finish only
    // moves a folder within one directory.
    const QString parent = target.absolutePath();
    if (!QDir().mkpath(parent))
        throw FileError(QStringLiteral("无法建立文件夹 %1").arg(parent));
    // For a destination /x/Diary, the staging folder is /x/.Diary.part- followed by six random
    // characters, hidden by the leading dot. QTemporaryDir deletes it on destruction unless finish
    // switched that off, so an export that fails or is abandoned leaves nothing behind.
    m_staging = std::make_unique<QTemporaryDir>(parent + QStringLiteral("/.") + target.fileName() +
                                                QStringLiteral(".part-XXXXXX"));
    if (!m_staging->isValid())
        throw FileError(QStringLiteral("无法在 %1 中写入：%2").arg(parent, m_staging->errorString()));
    m_summary = {};
    m_summary.path = m_destination;
    // The zone is captured once, so every note of this export takes its year folder, file name and
    // text times from the same zone.
    m_zone = QTimeZone::systemTimeZone();
}

void MarkdownFolderWriter::add(const Note &note)
{
    // note.time is read as milliseconds since the epoch. When the system zone is invalid,
    // QDateTime's default local time is used instead.
    const QDateTime local = m_zone.isValid() ? QDateTime::fromMSecsSinceEpoch(note.time, m_zone)
                                             : QDateTime::fromMSecsSinceEpoch(note.time);
    const QString year = local.toString(QStringLiteral("yyyy"));
    const QString yearDir = m_staging->filePath(year);
    // The year folder is created only the first time a year appears. After that, m_years holds an
    // entry for it and mkpath is skipped.
    if (!m_years.contains(year) && !QDir().mkpath(yearDir))
        throw FileError(QStringLiteral("无法建立文件夹 %1").arg(yearDir));
    // operator[] creates this year's ExportNames::Folder on first use. It is kept across add
    // calls, and its take call below gives the note's file name.
    ExportNames::Folder &names = m_years[year];

    NoteMarkdownFile file;
    file.note = note;
    file.zone = m_zone;
    // Each picture reference in the note text passes through this callback. A found file yields a
    // link into assets/. A reference that m_files cannot resolve is counted as a missing picture
    // and yields nullopt.
    file.note.content = ExportPictures::rewrite(note.content, [&](const QString &reference) -> std::optional<QString> {
        const std::optional<QString> source = m_files.fileOf(reference);
        if (!source) {
            ++m_summary.missingPictures;
            return std::nullopt;
        }
        // m_copied is keyed by source path. A second reference to the same file, from this note or
        // a later one, reuses the stored name without copying again or counting the picture again.
        auto copied = m_copied.constFind(*source);
        if (copied == m_copied.cend()) {
            const QFileInfo info(*source);
            // The dot is kept with the suffix, so "photo.jpg" asks for safe("photo", ".jpg"). A
            // file without a suffix gets none.
            const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
            const QString name = m_assets.take(ExportNames::safe(info.completeBaseName(), suffix));
            const QString assets = m_staging->filePath(QStringLiteral("assets"));
            // assets/ is created only before the first copy of the export, while m_copied is still
            // empty. Any failed copy throws.
            if ((m_copied.isEmpty() && !QDir().mkpath(assets)) ||
                !QFile::copy(*source, assets + QLatin1Char('/') + name))
                throw FileError(QStringLiteral("无法复制图片 %1").arg(*source));
            copied = m_copied.insert(*source, name);
            ++m_summary.pictures;
        }
        const QString link = linkTo(*copied);
        // file.pictures pairs each link with the reference it replaced. A link the note uses
        // several times is listed only once.
        const bool listed = std::any_of(file.pictures.cbegin(), file.pictures.cend(),
                                        [&link](const auto &entry) { return entry.first == link; });
        if (!listed)
            file.pictures.append({link, reference});
        return link;
    });
    // The file name comes from the note's local time and title, passed through the year folder's
    // take.
    const QString name = names.take(ExportNames::noteFileName(local, note.title, QStringLiteral(".md")));
    writeFile(yearDir + QLatin1Char('/') + name, file.toText().toUtf8());
    ++m_summary.notes;
}

ExportSummary MarkdownFolderWriter::finish()
{
    // begin accepted an empty folder at the destination. The rename below cannot land on it, so it
    // is removed first. rmdir fails if anything has appeared in it since begin.
    if (QFileInfo(m_destination).isDir() && !QDir().rmdir(m_destination))
        throw FileError(QStringLiteral("无法替换空文件夹 %1").arg(m_destination));
    if (!QDir().rename(m_staging->path(), m_destination))
        throw FileError(QStringLiteral("无法把导出移到 %1").arg(m_destination));
    // After the rename, the staging path no longer exists. Turning auto-removal off keeps the
    // QTemporaryDir from acting on that old path when it is destroyed.
    m_staging->setAutoRemove(false);
    return m_summary;
}
