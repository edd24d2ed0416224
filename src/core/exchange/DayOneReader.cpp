/*
 * Reads a journal export, given as a zip or as the folder it unpacks to, into an ImportSource.
 * readDayOne picks FolderFiles or ZipFiles behind ExportFiles and parses every top-level journal
 * JSON in memory. Each entry then goes through readEntry into an ImportEntry that maps time,
 * location, weather, tags and photos and lists what is not carried. Photos are only noted as
 * PendingPicture records during that pass; once all journals are read, the distinct files are
 * fetched once (a zip unpacks them into a private temporary folder under size, ratio, disk-space
 * and CRC checks) and attached to their entries by index.
 */
#include "base/Errors.h"
#include "exchange/ExchangeError.h"
#include "exchange/ImportMapping.h"
#include "exchange/ImportReaders.h"
#include "exchange/ImportSupport.h"
#include "paths/AppPath.h"
#include "paths/PrivateDir.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cmath>
#include <memory>
#include <optional>

// Day One's JSON export: a zip (or the folder it unpacks to) with one "<Journal>.json" per journal,
// {"metadata": {…}, "entries": [{"uuid", "creationDate": "2024-03-05T13:07:00Z", "timeZone":
// "Asia/Shanghai", "text": Markdown, "photos": [{"identifier", "md5", "type"}], "videos", "audios",
// "pdfAttachments", "location": {"placeName", "localityName", "administrativeArea", "country",
// "latitude", "longitude"}, "weather": {"conditionsDescription", "weatherCode", "temperatureCelsius"},
// "tags": […], "starred"}]}, and the photos beside it as "photos/<md5>.<type>". The text shows a photo
// as "![](dayone-moment://<identifier>)".

namespace {

// The journal is parsed in memory: it may not inflate past this.
constexpr qint64 kMaxJournalBytes = qint64(256) << 20;
// No photo of a diary comes near this; an entry that says it does is refused unread.
constexpr qint64 kMaxPhotoBytes = qint64(1) << 30;
// An entry larger than the floor that inflates more than `kMaxRatio` times its packed size is built
// to fill the disk: pictures hardly pack at all and JSON text packs some ten times.
constexpr qint64 kRatioFloor = qint64(16) << 20;
// Example: an entry of 40 MB packed into 100 KB inflates about 409 times and is refused; a 10 MB
// entry is never ratio-checked because it is under kRatioFloor.
constexpr qint64 kMaxRatio = 200;
// Room the unpacked photos leave free on the disk of the work folder.
constexpr qint64 kSpareBytes = qint64(64) << 20;
// Bytes read per step of inflate; cancel is checked between steps, so this also bounds how long a
// cancel waits.
constexpr qint64 kChunk = 256 * 1024;

// One decimal of mebibytes: 1572864 bytes gives "1.5 MB".
QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1 << 20), 'f', 1) + QStringLiteral(" MB");
}

bool isSymlink(const QuaZipFileInfo64 &info)
{
    // The upper 16 bits of a zip entry's external attributes hold the Unix mode when it was packed
    // on Unix; the file-type bits equal to the symbolic-link type mark a link, which the
    // constructor leaves out so nothing ever follows or unpacks it.
    return ((info.externalAttr >> 16) & 0170000) == 0120000;
}

// The files of an export: the entries of a zip or the files of a folder, by their "/"-separated
// names relative to it.
class ExportFiles
{
public:
    explicit ExportFiles(QString label) : m_label(std::move(label)) {}
    virtual ~ExportFiles() = default;
    Q_DISABLE_COPY_MOVE(ExportFiles)

    const QString &label() const { return m_label; }
    virtual QStringList journals() const = 0;
    virtual QByteArray readJournal(const QString &name) = 0;
    virtual bool contains(const QString &name) const = 0;
    // Makes the named files readable on disk and gives their paths, by name. Throws when the files
    // cannot be unpacked safely; nothing of them is kept then.
    virtual QHash<QString, QString> fetch(const QStringList &names, const std::atomic_bool *cancel) = 0;
    // What the files fetched lie in, when they had to be unpacked.
    virtual std::shared_ptr<QTemporaryDir> workDir() const { return {}; }

protected:
    // Every format failure starts with the export's file or folder name, so messages from both
    // kinds read alike.
    [[noreturn]] void fail(const QString &what) const
    {
        throw ExchangeFormatError(QStringLiteral("%1：%2").arg(m_label, what));
    }

private:
    QString m_label;
};

class FolderFiles final : public ExportFiles
{
public:
    explicit FolderFiles(const QString &folder) : ExportFiles(QFileInfo(folder).fileName()), m_dir(folder) {}

    QStringList journals() const override
    {
        // Only files directly in the folder, sorted by name; a journal in a subfolder is not found
        // here, while the zip allows one folder level.
        return m_dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    }
    QByteArray readJournal(const QString &name) override
    {
        // The read is bounded by kMaxJournalBytes as the zip's is.
        return ImportSupport::readFile(m_dir.filePath(name), QStringLiteral("%1 里的 %2").arg(label(), name),
                                       kMaxJournalBytes);
    }
    bool contains(const QString &name) const override { return QFileInfo(m_dir.filePath(name)).isFile(); }
    // Folder files are used where they lie: nothing is copied or size-checked, cancel is not
    // consulted and workDir() stays empty.
    QHash<QString, QString> fetch(const QStringList &names, const std::atomic_bool *) override
    {
        QHash<QString, QString> paths;
        for (const QString &name : names)
            paths.insert(name, m_dir.filePath(name));
        return paths;
    }

private:
    QDir m_dir;
};

class ZipFiles final : public ExportFiles
{
public:
    explicit ZipFiles(const QString &path) : ExportFiles(QFileInfo(path).fileName()), m_zip(path)
    {
        // Entry names are decoded as UTF-8, so names with non-ASCII letters match the names the
        // journal builds.
        m_zip.setUtf8Enabled(true);
        if (!m_zip.open(QuaZip::mdUnzip))
            fail(QStringLiteral("不是完整的 zip 文件（可能没有下载完，或已损坏）"));
        QuaZipFileInfo64 info;
        // The directory is read once: folders and links are left out, so contains() and fetch()
        // never see them. The walk stops at the first entry whose info cannot be read, and the
        // error check after it turns a failing step into a format error.
        for (bool more = m_zip.goToFirstFile(); more; more = m_zip.goToNextFile()) {
            if (!m_zip.getCurrentFileInfo(&info))
                break;
            if (!info.name.endsWith(QLatin1Char('/')) && !isSymlink(info))
                m_entries.insert(info.name, info);
        }
        if (m_zip.getZipError() != UNZ_OK)
            fail(QStringLiteral("zip 文件的目录已损坏"));
    }

    QStringList journals() const override
    {
        QStringList names;
        for (auto it = m_entries.constBegin(); it != m_entries.constEnd(); ++it) {
            const QString &name = it.key();
            const QString base = name.section(QLatin1Char('/'), -1);
            // The journals lie at the top of the export, or in the one folder it was packed from.
            if (name.endsWith(QLatin1String(".json"), Qt::CaseInsensitive) && name.count(QLatin1Char('/')) <= 1 &&
                !name.startsWith(QLatin1String("__MACOSX/")) && !base.startsWith(QLatin1Char('.')))
                names << name;
        }
        // m_entries is a hash with no order, so sorting keeps the order of journals, and the
        // numbering of their entries, stable.
        names.sort();
        return names;
    }

    QByteArray readJournal(const QString &name) override
    {
        // checked() refuses a journal declaring more than kMaxJournalBytes before anything is
        // inflated, which also bounds the reserve below.
        const QuaZipFileInfo64 &info = checked(name, kMaxJournalBytes);
        QByteArray bytes;
        bytes.reserve(qsizetype(info.uncompressedSize));
        // A journal read takes no cancel; inflate still stops at the declared size.
        inflate(
            name, [&bytes](const QByteArray &chunk) { bytes += chunk; }, nullptr);
        return bytes;
    }

    bool contains(const QString &name) const override { return m_entries.contains(name); }

    QHash<QString, QString> fetch(const QStringList &names, const std::atomic_bool *cancel) override
    {
        QHash<QString, QString> paths;
        // With no photos no temporary folder is made, so workDir() stays empty.
        if (names.isEmpty())
            return paths;
        QSet<QString> written;
        // Every size is checked before anything is unpacked.
        qint64 total = 0;
        // The declared sizes are summed to be compared with the free disk space below; one
        // oversized or suspicious photo refuses the whole batch before a file is written.
        for (const QString &name : names)
            total += qint64(checked(name, kMaxPhotoBytes).uncompressedSize);
        // The folder is held by a shared pointer that the ImportSource also gets through
        // workDir(). When fetch throws, readDayOne's ExportFiles is destroyed with the last
        // holder, and the folder with its partly unpacked files is removed.
        m_workDir = std::make_shared<QTemporaryDir>(PrivateDir::ensure(AppPath::getTempDir()) +
                                                    QStringLiteral("/import-XXXXXX"));
        if (!m_workDir->isValid())
            throw FileError(QStringLiteral("无法建立导入用的临时文件夹：%1").arg(m_workDir->errorString()));
        const qint64 free = QStorageInfo(m_workDir->path()).bytesAvailable();
        // A negative free size means it is unknown and the check is skipped; otherwise kSpareBytes
        // must remain free. Example: with 1024 MB free, photos up to 960 MB in all are accepted.
        if (free >= 0 && total > free - kSpareBytes)
            fail(QStringLiteral("照片解压后有 %1，磁盘上只剩 %2").arg(megabytes(total), megabytes(free)));

        for (const QString &name : names) {
            // Photos are written flat under the last part of their name; two names ending alike
            // share one file, which is unpacked once and given to both.
            const QString target = m_workDir->filePath(name.section(QLatin1Char('/'), -1));
            if (written.contains(target)) {
                paths.insert(name, target);
                continue;
            }
            QFile out(target);
            // Created readable and writable by its owner only; an existing file is truncated.
            if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
                throw FileError(QStringLiteral("无法写入 %1：%2").arg(target, out.errorString()));
            inflate(
                name,
                [&](const QByteArray &chunk) {
                    if (out.write(chunk) != chunk.size())
                        throw FileError(QStringLiteral("无法写入 %1：%2").arg(target, out.errorString()));
                },
                cancel);
            // Buffered data is only known to have reached the disk once the flush succeeds.
            if (!out.flush())
                throw FileError(QStringLiteral("无法写入 %1：%2").arg(target, out.errorString()));
            paths.insert(name, target);
            written.insert(target);
        }
        return paths;
    }

    std::shared_ptr<QTemporaryDir> workDir() const override { return m_workDir; }

private:
    QuaZip m_zip;
    QHash<QString, QuaZipFileInfo64> m_entries;
    std::shared_ptr<QTemporaryDir> m_workDir;

    // The entry `name`, refused when it says it inflates past `limit` or past what its packed size
    // can honestly hold.
    const QuaZipFileInfo64 &checked(const QString &name, qint64 limit) const
    {
        const auto it = m_entries.constFind(name);
        if (it == m_entries.constEnd())
            fail(QStringLiteral("里面没有 %1").arg(name));
        const qint64 size = qint64(it->uncompressedSize);
        // A packed size of zero counts as one byte, so the ratio below never divides by zero.
        const qint64 packed = qMax<qint64>(1, qint64(it->compressedSize));
        // A negative size comes from a declared size too large for qint64.
        if (size < 0 || size > limit)
            fail(
                QStringLiteral("%1 解压后有 %2，超过能读的 %3，拒绝解压").arg(name, megabytes(size), megabytes(limit)));
        // Integer division. Example: 20 MB packed into 50 KB gives 20971520 / 51200 = 409, which
        // is refused; the same entry packed into 200 KB gives 102, which is accepted.
        if (size > kRatioFloor && size / packed > kMaxRatio)
            fail(QStringLiteral("%1 的压缩比异常（%2 倍），拒绝解压").arg(name).arg(size / packed));
        return *it;
    }

    // Inflates the entry chunk by chunk into `sink`, never past its declared size, and checks its
    // CRC-32 at the end.
    template <typename Sink> void inflate(const QString &name, Sink &&sink, const std::atomic_bool *cancel)
    {
        // The size read from the directory in the constructor, the one checked() passed; it caps
        // what may be inflated.
        const qint64 declared = qint64(m_entries.value(name).uncompressedSize);
        if (!m_zip.setCurrentFile(name, QuaZip::csSensitive))
            fail(QStringLiteral("找不到 %1").arg(name));
        QuaZipFile entry(&m_zip);
        if (!entry.open(QIODevice::ReadOnly))
            fail(QStringLiteral("%1 已损坏，无法读取").arg(name));
        qint64 inflated = 0;
        for (;;) {
            ImportSupport::checkCancel(cancel);
            const QByteArray chunk = entry.read(kChunk);
            // An error from the read itself means a damaged entry; an empty chunk without an error
            // is the end.
            if (entry.getZipError() != UNZ_OK)
                fail(QStringLiteral("%1 已损坏（解压到第 %2 字节时出错）").arg(name).arg(inflated));
            if (chunk.isEmpty())
                break;
            inflated += chunk.size();
            // Stopping at the declared size keeps an entry whose header under-states its size from
            // writing more than the size and disk checks allowed.
            if (inflated > declared)
                fail(QStringLiteral("%1 解压出的内容比它声明的多，拒绝解压").arg(name));
            sink(chunk);
        }
        entry.close();
        // Closing reports a CRC-32 mismatch as a zip error; a stream that ended early is caught by
        // comparing with the declared size.
        if (entry.getZipError() != UNZ_OK || inflated != declared)
            fail(QStringLiteral("%1 已损坏（校验不符）").arg(name));
    }
};

[[noreturn]] void failAt(const QString &where, const QString &what)
{
    throw ExchangeFormatError(QStringLiteral("%1：%2").arg(where, what));
}

QString text(const Json &object, const char *key)
{
    // A missing key or a value of another type gives an empty string rather than a failure.
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? fromStd(it->get<std::string>()) : QString();
}

std::optional<double> number(const Json &object, const char *key)
{
    // Integers and floating-point values both count as numbers.
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number())
        return std::nullopt;
    return it->get<double>();
}

bool isTrue(const Json &object, const char *key)
{
    // Only a JSON true counts; the string "true" or the number 1 does not.
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

QString joined(const QStringList &parts, const QString &separator)
{
    QStringList kept;
    // Parts are trimmed, and empty ones and repeats of a part already kept are dropped, in order:
    // "Paris ", "", "Paris", "France" joined with ", " gives "Paris, France".
    for (const QString &p : parts) {
        if (!p.trimmed().isEmpty() && !kept.contains(p.trimmed()))
            kept << p.trimmed();
    }
    return kept.join(separator);
}

// A file name part Day One writes (an md5 or a type); anything else names no file of the export.
bool isPlainName(const QString &part)
{
    // Letters and digits only, 1 to 64 of them, so a photo's name can hold no '/', '.' or '..'
    // that would reach outside photos/ or the work folder.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{1,64}$"));
    return plain.match(part).hasMatch();
}

// What an entry will pick up of the export's files once the journal is read.
struct PendingPicture
{
    // Index in source.entries of the entry that shows the picture, given before the entry is
    // appended.
    int entry;
    QString fileName; // within the export
    QString name;     // what the entry's text calls it
};

struct Journal
{
    // The journal's name inside the export, for example "export/Journal.json".
    QString file;
    // The file name without its extension, used as the category when there are several journals.
    QString name;
    Json root;
};

void readTime(const Json &entry, const QString &where, ImportEntry &out)
{
    const QString created = text(entry, "creationDate");
    // This reads "2024-03-05T13:07:00Z" as UTC, a time with an offset at that offset, and a time
    // with neither as local time, which the next lines replace.
    QDateTime at = QDateTime::fromString(created, Qt::ISODateWithMs);
    if (!at.isValid())
        failAt(where, QStringLiteral("creationDate \"%1\" 不是 ISO 8601 的时间").arg(created));
    const QString zoneName = text(entry, "timeZone");
    // An empty name would give the system's zone.
    const QTimeZone zone = zoneName.isEmpty() ? QTimeZone() : QTimeZone(zoneName.toUtf8());
    if (at.timeSpec() == Qt::LocalTime) // written without an offset: the entry's own zone, else UTC
        at = QDateTime(at.date(), at.time(), zone.isValid() ? zone : QTimeZone::utc());
    out.note.time = at.toMSecsSinceEpoch();
    if (zoneName.isEmpty())
        return;
    // Where the entry was written in another zone than this diary runs in, its own clock is kept.
    if (!zone.isValid()) {
        // A zone name Qt does not know is kept as written in the extras.
        out.extras.append({QStringLiteral("时区"), zoneName});
        return;
    }
    const QDateTime there = at.toTimeZone(zone);
    // The entry's zone offset at that instant is compared with this computer's. Example: 13:07 UTC
    // written in Asia/Shanghai, read at UTC+1, gives 8 h against 1 h, so the extras record 21:07
    // there.
    if (there.offsetFromUtc() != at.toLocalTime().offsetFromUtc())
        out.extras.append(
            {QStringLiteral("时区"),
             QStringLiteral("%1，当地时间 %2").arg(zoneName, there.toString(QStringLiteral("yyyy-MM-dd HH:mm")))});
}

void readLocation(const Json &location, ImportEntry &out)
{
    if (!location.is_object())
        return;
    // Place and locality make the note's location; region and country go to the extras only when
    // something is left after joining.
    out.note.location = joined({text(location, "placeName"), text(location, "localityName")}, QStringLiteral(", "));
    const QString area =
        joined({text(location, "administrativeArea"), text(location, "country")}, QStringLiteral(", "));
    if (!area.isEmpty())
        out.extras.append({QStringLiteral("地区"), area});
    const std::optional<double> lat = number(location, "latitude");
    const std::optional<double> lon = number(location, "longitude");
    if (lat && lon)
        out.extras.append({QStringLiteral("坐标"), QStringLiteral("%1, %2").arg(*lat, 0, 'f', 6).arg(*lon, 0, 'f', 6)});
}

void readWeather(const Json &weather, ImportEntry &out)
{
    if (!weather.is_object())
        return;
    const QString description = text(weather, "conditionsDescription");
    // The weatherCode word is tried first, then the description; when neither maps, the no-weather
    // value readEntry set stays.
    std::optional<ImportMapping::WeatherCode> mapped = ImportMapping::weatherFromWord(text(weather, "weatherCode"));
    if (!mapped)
        mapped = ImportMapping::weatherFromWord(description);
    if (mapped) {
        out.note.weather = mapped->code;
        out.note.weatherLevel = mapped->level;
    }
    QStringList parts{description};
    if (const std::optional<double> celsius = number(weather, "temperatureCelsius"))
        parts << QString::number(std::round(*celsius * 10) / 10) + QStringLiteral("°C");
    const QString said = joined(parts, QStringLiteral(" · "));
    if (!said.isEmpty())
        out.extras.append({QStringLiteral("天气"), said});
}

// Fields that say how and where the entry was edited, or repeat another field ("richText" is the
// text again): nothing of the diary's own is lost without them.
bool isBookkeeping(const std::string &key)
{
    // These keys are dropped without a word; any other unknown key is named in notCarried.
    static const std::initializer_list<const char *> keys = {
        "richText",           "modifiedDate",        "editingTime",    "duration",          "creationDevice",
        "creationDeviceType", "creationDeviceModel", "creationOSName", "creationOSVersion", "isAllDay"};
    for (const char *k : keys) {
        if (key == k)
            return true;
    }
    return false;
}

std::optional<ImportEntry> readEntry(const Json &entry, const QString &where, const QString &root,
                                     const ExportFiles &files, QList<PendingPicture> &pictures, int index,
                                     ImportSource &source)
{
    // An entry that is not an object stops the whole import, while one without a date only skips
    // that entry.
    if (!entry.is_object())
        failAt(where, QStringLiteral("应是对象，却是%1").arg(ImportSupport::kindOf(entry)));
    if (text(entry, "creationDate").isEmpty()) {
        source.skipped << QStringLiteral("%1：没有日期").arg(where);
        return std::nullopt;
    }
    ImportEntry out;
    out.where = where;
    // Entries without mood or weather fields carry the explicit none values rather than whatever
    // Note starts with.
    out.note.mood = ImportMapping::noMood;
    out.note.moodLevel = ImportMapping::noMoodLevel;
    out.note.weather = ImportMapping::noWeather;
    out.note.weatherLevel = 0;
    readTime(entry, where, out);
    QString body = text(entry, "text");
    QStringList unshown;
    QList<PendingPicture> found;

    // Each key is visited once, so any key not handled here can be reported.
    for (auto it = entry.begin(); it != entry.end(); ++it) {
        const std::string &key = it.key();
        if (key == "photos" && it->is_array()) {
            for (const Json &photo : *it) {
                const QString id = photo.is_object() ? text(photo, "identifier") : QString();
                const QString md5 = photo.is_object() ? text(photo, "md5") : QString();
                const QString type = photo.is_object() ? text(photo, "type").toLower() : QString();
                const QString name = md5 + QLatin1Char('.') + type;
                const QString file = root + QStringLiteral("photos/") + name;
                // The file is looked up as <root>photos/<md5>.<type> beside the journal; a photo
                // whose md5 or type is not plain, or whose file is missing, goes to notCarried and
                // gets no reference in the text.
                if (!isPlainName(md5) || !isPlainName(type) || !files.contains(file)) {
                    out.notCarried << QStringLiteral("照片 %1：导出里没有它的文件").arg(id.isEmpty() ? md5 : id);
                    continue;
                }
                const QString moment = QStringLiteral("dayone-moment://") + id;
                const QString reference = QStringLiteral("assets:///image/") + name;
                if (!id.isEmpty() && body.contains(moment))
                    body.replace(moment, reference);
                else if (!body.contains(reference))
                    unshown << QStringLiteral("![](%1)").arg(reference);
                // Kept aside and only added to `pictures` when the entry is kept, so a skipped
                // entry fetches no photo.
                found.append({index, file, name});
            }
        } else if (key == "videos" || key == "audios" || key == "pdfAttachments") {
            const QString kind = key == "videos"   ? QStringLiteral("视频")
                                 : key == "audios" ? QStringLiteral("音频")
                                                   : QStringLiteral("PDF");
            for (const Json &media : *it) {
                const QString md5 = media.is_object() ? text(media, "md5") : QString();
                const QString type = media.is_object() ? text(media, "type") : QString();
                // Listed only; no file of these kinds is read.
                out.notCarried << QStringLiteral("%1 %2：不支持的媒体")
                                      .arg(kind, type.isEmpty() ? md5 : md5 + QLatin1Char('.') + type);
            }
        } else if (key == "location") {
            readLocation(*it, out);
        } else if (key == "weather") {
            readWeather(*it, out);
        } else if (key == "tags" && it->is_array()) {
            for (const Json &tag : *it) {
                const QString name = tag.is_string() ? fromStd(tag.get<std::string>()).trimmed() : QString();
                if (!name.isEmpty() && !out.tags.contains(name))
                    out.tags << name;
            }
        } else if (key == "starred") {
            if (isTrue(entry, "starred"))
                out.extras.append({QStringLiteral("星标"), QStringLiteral("是")});
        } else if (key == "isPinned") {
            if (isTrue(entry, "isPinned"))
                out.extras.append({QStringLiteral("置顶"), QStringLiteral("是")});
        } else if (key != "uuid" && key != "text" && key != "creationDate" && key != "timeZone" &&
                   !isBookkeeping(key)) {
            out.notCarried << QStringLiteral("%1：不认识的字段，没有带过来").arg(fromStd(key));
        }
    }
    // Photos not shown follow the text after a blank line, one per line, so an entry with photos
    // but no words still has text.
    if (!unshown.isEmpty())
        body += (body.isEmpty() ? QString() : QStringLiteral("\n\n")) + unshown.join(QLatin1Char('\n'));
    // Text that is only whitespace, even after photos are appended, skips the entry.
    if (body.trimmed().isEmpty()) {
        source.skipped << QStringLiteral("%1：没有文字").arg(where);
        return std::nullopt;
    }
    out.note.content = body;
    out.note.title = ImportSupport::titleFromText(body);
    pictures += found;
    return out;
}

} // namespace

ImportSource ImportReaders::readDayOne(const QString &path, const std::atomic_bool *cancel)
{
    const QFileInfo info(path);
    std::unique_ptr<ExportFiles> files;
    // A folder is read where it lies; a file is opened as a zip, which throws when it is not one.
    if (info.isDir())
        files = std::make_unique<FolderFiles>(path);
    else if (info.isFile())
        files = std::make_unique<ZipFiles>(path);
    else
        throw ExchangeFormatError(QStringLiteral("找不到 %1").arg(path));

    QList<Journal> journals;
    // Every journal is parsed before any entry is read, so a malformed journal fails the import
    // before anything is built.
    for (const QString &file : files->journals()) {
        ImportSupport::checkCancel(cancel);
        const QString label = QStringLiteral("%1 里的 %2").arg(files->label(), file);
        // Example: "export/Journal.json" gives the name "Journal".
        Journal journal{file, QFileInfo(file).completeBaseName(),
                        ImportSupport::parseJson(files->readJournal(file), label)};
        if (!journal.root.is_object() || !journal.root.contains("entries") || !journal.root["entries"].is_array())
            throw ExchangeFormatError(QStringLiteral("%1：不是 Day One 的日记（没有 entries 列表）").arg(label));
        journals << std::move(journal);
    }
    if (journals.isEmpty())
        throw ExchangeFormatError(QStringLiteral("%1 里没有 Day One 的日记文件（*.json）").arg(files->label()));

    ImportSource source;
    SourceKeys keys("dayone");
    QList<PendingPicture> pictures;
    for (const Journal &journal : std::as_const(journals)) {
        // The folder the journal lies in, with a trailing '/', or empty at the top; photos are
        // looked up relative to it. Example: "export/Journal.json" gives "export/".
        const QString root = journal.file.contains(QLatin1Char('/'))
                                 ? journal.file.section(QLatin1Char('/'), 0, -2) + QLatin1Char('/')
                                 : QString();
        const QString fileName = journal.file.section(QLatin1Char('/'), -1);
        for (auto it = journal.root.begin(); it != journal.root.end(); ++it) {
            // Top-level keys other than entries and metadata are noted as skipped, not read.
            if (it.key() != "entries" && it.key() != "metadata")
                source.skipped << QStringLiteral("%1：不认识的字段 %2，没有读").arg(fileName, fromStd(it.key()));
        }
        int number = 0;
        for (const Json &entry : journal.root["entries"]) {
            ImportSupport::checkCancel(cancel);
            const QString where = QStringLiteral("%1 第 %2 篇").arg(fileName).arg(++number);
            std::optional<ImportEntry> read =
                readEntry(entry, where, root, *files, pictures, int(source.entries.size()), source);
            if (!read)
                continue;
            // With one journal no category is set.
            if (journals.size() > 1)
                read->note.categoryName = journal.name;
            const QString uuid = text(entry, "uuid");
            // The key comes from the uuid when there is one, else from the entry's whole JSON
            // text, so the same entry gives the same input to SourceKeys on a later import.
            read->sourceKey =
                keys.next(uuid.isEmpty() ? QByteArray(entry.dump().c_str()) : QByteArray("uuid:") + uuid.toUtf8());
            source.entries << std::move(*read);
        }
    }

    // Several entries, or one entry twice, may name the same file; each distinct file is fetched
    // once.
    QStringList needed;
    for (const PendingPicture &p : std::as_const(pictures)) {
        if (!needed.contains(p.fileName))
            needed << p.fileName;
    }
    // A failure here throws out of readDayOne, so no source is returned with half its photos.
    const QHash<QString, QString> paths = files->fetch(needed, cancel);
    for (const PendingPicture &p : std::as_const(pictures)) {
        QList<ImportPicture> &of = source.entries[p.entry].pictures;
        // A picture name already on the entry is not added twice.
        if (std::none_of(of.cbegin(), of.cend(), [&p](const ImportPicture &e) { return e.name == p.name; }))
            of.append({p.name, paths.value(p.fileName)});
    }
    // The work folder goes with the source, so the unpacked photos outlive this function's
    // ExportFiles.
    source.workDir = files->workDir();
    return source;
}
