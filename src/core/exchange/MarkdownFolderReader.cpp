#include "exchange/ExchangeError.h"
#include "exchange/ExportPictures.h"
#include "exchange/ImportReaders.h"
#include "exchange/NoteMarkdownFile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>

// Two kinds of file: ours, whose front matter carries every field of the note and maps the picture
// links of the text back to the diary's references; and plain ones named "YYYY-MM-DD[ HHmm][ rest].md"
// whose name gives the day (and the time) and whose first heading or line gives the title.
namespace {

const QString imagePrefix = QStringLiteral("assets:///image/");
// The longest title taken from a plain file's first line (the line itself stays in the text).
constexpr qsizetype firstLineTitleChars = 60;

// The file's text; `*lossy` tells whether bytes that are not UTF-8 became U+FFFD.
QString decode(const QByteArray &bytes, bool *lossy)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    *lossy = decoder.hasError();
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

QByteArray keyOf(const QByteArray &bytes, const QString &name = {})
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!name.isEmpty()) {
        hash.addData(name.toUtf8());
        hash.addData(QByteArrayView("\0", 1));
    }
    hash.addData(bytes);
    return QByteArrayLiteral("md:") + hash.result().toHex();
}

// The front matter's lines (between the fences), or none when the text has no front matter.
QStringList frontMatterLines(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.isEmpty() || lines.first().trimmed() != QLatin1String("---"))
        return {};
    QStringList out;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line == QLatin1String("---") || line == QLatin1String("..."))
            break;
        out.append(line);
    }
    return out;
}

bool hasKey(const QStringList &frontMatter, const QString &key)
{
    return std::any_of(frontMatter.cbegin(), frontMatter.cend(),
                       [&key](const QString &line) { return line.startsWith(key + QLatin1Char(':')); });
}

// A picture name that stays inside the image folder: relative, no "." or ".." part, no backslash.
bool isSafeName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return false;
    const QStringList parts = name.split(QLatin1Char('/'));
    return std::none_of(parts.cbegin(), parts.cend(), [](const QString &part) {
        return part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..");
    });
}

// Title and text of a plain file: a first heading becomes the title and leaves the text; otherwise
// the first line (cut short) is the title and the text stays whole.
std::pair<QString, QString> titleAndText(const QString &text)
{
    static const QRegularExpression heading(QStringLiteral("^#{1,6}[ \t]+(.*?)[ \t]*#*[ \t]*$"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        const QRegularExpressionMatch m = heading.match(line);
        if (!m.hasMatch()) {
            QString title = line;
            if (title.size() > firstLineTitleChars) {
                qsizetype cut = firstLineTitleChars;
                if (title.at(cut - 1).isHighSurrogate())
                    --cut;
                title = title.left(cut);
            }
            return {title, lines.mid(i).join(QLatin1Char('\n'))};
        }
        qsizetype rest = i + 1;
        while (rest < lines.size() && lines[rest].trimmed().isEmpty())
            ++rest;
        return {m.captured(1), lines.mid(rest).join(QLatin1Char('\n'))};
    }
    return {};
}

struct NameDate
{
    QDateTime local;
    bool valid = false;
};

// "YYYY-MM-DD", then optionally "HHmm" after a blank, "_", "T" or "-", then anything.
std::optional<NameDate> dateOfName(const QString &fileName)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[ _T-]?(\\d{2})(\\d{2}))?(?!\\d)"));
    const QRegularExpressionMatch m = pattern.match(fileName);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    QTime time(0, 0);
    if (m.hasCaptured(4)) {
        const QTime given(m.captured(4).toInt(), m.captured(5).toInt());
        if (given.isValid())
            time = given;
    }
    return NameDate{QDateTime(day, time), day.isValid()};
}

class FolderReader
{
public:
    FolderReader(const QString &folder, const std::atomic_bool *cancel) : m_cancel(cancel)
    {
        const QFileInfo info(folder);
        if (!info.isDir())
            throw ExchangeFormatError(QStringLiteral("%1 不是文件夹").arg(folder));
        m_root = QDir(info.canonicalFilePath());
    }

    ImportSource read()
    {
        QStringList files;
        QDirIterator it(m_root.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(m_root.relativeFilePath(it.next()));
        std::sort(files.begin(), files.end());
        QStringList others;
        for (const QString &rel : std::as_const(files)) {
            if (m_cancel && m_cancel->load())
                throw ExchangeCancelledError(QStringLiteral("导入已取消"));
            if (rel.startsWith(QLatin1String("assets/")))
                continue; // the pictures of an export, taken as the notes name them
            if (!rel.endsWith(QLatin1String(".md"), Qt::CaseInsensitive)) {
                others.append(rel);
                continue;
            }
            readFile(rel);
        }
        // Other files are skipped, but for the pictures the notes show.
        QSet<QString> shown;
        for (const ImportEntry &e : std::as_const(m_source.entries)) {
            for (const ImportPicture &p : e.pictures)
                shown.insert(p.path);
        }
        for (const QString &rel : std::as_const(others)) {
            if (!shown.contains(QFileInfo(m_root.filePath(rel)).canonicalFilePath()))
                m_source.skipped.append(QStringLiteral("%1：不是 Markdown 文件").arg(rel));
        }
        return std::move(m_source);
    }

private:
    void readFile(const QString &rel)
    {
        QFile file(m_root.filePath(rel));
        if (!file.open(QIODevice::ReadOnly))
            throw ExchangeFormatError(QStringLiteral("%1：无法读取（%2）").arg(rel, file.errorString()));
        const QByteArray bytes = file.readAll();
        bool lossy = false;
        const QString text = decode(bytes, &lossy);
        const QStringList frontMatter = frontMatterLines(text);
        ImportEntry entry;
        entry.where = rel;
        if (lossy)
            entry.notCarried.append(QStringLiteral("%1：有不是 UTF-8 的字节，已换成 �").arg(rel));
        const std::optional<NameDate> named = dateOfName(QFileInfo(rel).fileName());
        if (named && !named->valid) {
            m_source.skipped.append(QStringLiteral("%1：文件名里的日期不存在").arg(rel));
            return;
        }
        if (frontMatter.isEmpty()) {
            if (!named) {
                m_source.skipped.append(QStringLiteral("%1：文件名不以 YYYY-MM-DD 开头，也没有 front matter").arg(rel));
                return;
            }
            if (text.trimmed().isEmpty()) {
                m_source.skipped.append(QStringLiteral("%1：没有文字").arg(rel));
                return;
            }
            entry.sourceKey = keyOf(bytes, QFileInfo(rel).fileName());
            entry.note.time = named->local.toMSecsSinceEpoch();
            QString plain = text;
            plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            std::tie(entry.note.title, entry.note.content) = titleAndText(plain);
            takeLinkedPictures(rel, entry);
            m_source.entries.append(std::move(entry));
            return;
        }
        NoteMarkdownFile parsed;
        try {
            parsed = NoteMarkdownFile::parse(text);
        } catch (const ExchangeFormatError &e) {
            throw ExchangeFormatError(QStringLiteral("%1 %2").arg(rel, e.message()));
        }
        const bool dated = hasKey(frontMatter, QStringLiteral("date"));
        if (!dated && !named) {
            m_source.skipped.append(
                QStringLiteral("%1：front matter 里没有 date，文件名也不以 YYYY-MM-DD 开头").arg(rel));
            return;
        }
        entry.sourceKey = keyOf(bytes);
        entry.note = parsed.note;
        if (!dated)
            entry.note.time = named->local.toMSecsSinceEpoch();
        if (!hasKey(frontMatter, QStringLiteral("title")))
            std::tie(entry.note.title, entry.note.content) = titleAndText(parsed.note.content);
        if (!hasKey(frontMatter, QStringLiteral("category_id")))
            entry.note.categoryId = -1;
        for (const QString &key : std::as_const(parsed.unknownKeys))
            entry.notCarried.append(QStringLiteral("%1：front matter 的 %2 没有对应的字段，未带入").arg(rel, key));
        takePictures(rel, parsed, entry);
        m_source.entries.append(std::move(entry));
    }

    // A plain file's pictures: those it shows by a relative link to a file inside the folder come in
    // with it and the links become the diary's references; links to the web or elsewhere stay as written.
    // A link's target is written in angle brackets or bare, balanced parentheses allowed.
    void takeLinkedPictures(const QString &rel, ImportEntry &entry)
    {
        static const QRegularExpression link(QStringLiteral(
            "!\\[[^\\]\\n]*\\]\\(\\s*(<[^>\\n]+>|(?:[^()\\s]|\\([^()\\s]*\\))+)(?:\\s+\"[^\"\\n]*\")?\\s*\\)"));
        static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
        static const QRegularExpression unsafe(QStringLiteral("[\\s()\\[\\]<>]"));
        const QString &text = entry.note.content;
        const QDir here(QFileInfo(m_root.filePath(rel)).absolutePath());
        QString out;
        qsizetype copied = 0;
        QRegularExpressionMatchIterator it = link.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            QString target = m.captured(1);
            if (target.startsWith(QLatin1Char('<')))
                target = target.mid(1, target.size() - 2);
            if (scheme.match(target).hasMatch() || target.startsWith(QLatin1Char('/')))
                continue; // the web, the diary's own references, absolute paths
            const QString file =
                QFileInfo(here.filePath(QUrl::fromPercentEncoding(target.toUtf8()))).canonicalFilePath();
            if (file.isEmpty() || !file.startsWith(m_root.path() + QLatin1Char('/')) || !QFileInfo(file).isFile()) {
                entry.notCarried.append(QStringLiteral("%1：图片 %2 不在文件夹里，引用保留原样").arg(rel, target));
                continue;
            }
            QString name = QFileInfo(file).fileName().replace(unsafe, QStringLiteral("_"));
            const auto named = [&entry](const QString &n) {
                return std::find_if(entry.pictures.cbegin(), entry.pictures.cend(),
                                    [&n](const ImportPicture &p) { return p.name == n; });
            };
            if (const auto same = named(name); same != entry.pictures.cend() && same->path != file)
                name = m_root.relativeFilePath(file).replace(unsafe, QStringLiteral("_")); // two files, one name
            if (named(name) == entry.pictures.cend())
                entry.pictures.append({name, file});
            out += QStringView(text).sliced(copied, m.capturedStart(1) - copied);
            out += imagePrefix + name;
            copied = m.capturedEnd(1);
        }
        if (copied == 0)
            return;
        out += QStringView(text).sliced(copied);
        entry.note.content = out;
    }

    // The text with every listed link back to its diary reference, and the pictures the links open.
    void takePictures(const QString &rel, const NoteMarkdownFile &parsed, ImportEntry &entry)
    {
        NoteMarkdownFile withLinks = parsed;
        withLinks.note.content = entry.note.content;
        QString content = withLinks.diaryContent();
        const QDir here(QFileInfo(m_root.filePath(rel)).absolutePath());
        QHash<QString, QString> renamed; // reference → the one it becomes
        for (const auto &[link, reference] : parsed.pictures) {
            const QString target =
                QFileInfo(here.filePath(QUrl::fromPercentEncoding(link.toUtf8()))).canonicalFilePath();
            if (target.isEmpty() || !target.startsWith(m_root.path() + QLatin1Char('/')) ||
                !QFileInfo(target).isFile()) {
                entry.notCarried.append(QStringLiteral("%1：图片 %2 不在文件夹里，引用保留原样").arg(rel, link));
                continue;
            }
            QString name = reference.startsWith(imagePrefix) ? reference.mid(imagePrefix.size()) : QString();
            if (!isSafeName(name)) {
                name = QFileInfo(target).fileName();
                renamed.insert(reference, imagePrefix + name);
            }
            const bool listed = std::any_of(entry.pictures.cbegin(), entry.pictures.cend(),
                                            [&name](const ImportPicture &p) { return p.name == name; });
            if (!listed)
                entry.pictures.append({name, target});
        }
        if (!renamed.isEmpty())
            content = ExportPictures::rewrite(content, [&renamed](const QString &ref) -> std::optional<QString> {
                const auto it = renamed.constFind(ref);
                return it == renamed.cend() ? std::nullopt : std::optional<QString>(*it);
            });
        entry.note.content = content;
    }

    const std::atomic_bool *m_cancel;
    QDir m_root;
    ImportSource m_source;
};

} // namespace

ImportSource ImportReaders::readMarkdownFolder(const QString &folder, const std::atomic_bool *cancel)
{
    return FolderReader(folder, cancel).read();
}
