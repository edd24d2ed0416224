#include "exchange/ExportPictures.h"

#include "paths/AppPath.h"

#include <QDir>
#include <QFileInfo>

QList<ExportPictures::Reference> ExportPictures::find(const QString &content)
{
    // "assets:///" and what follows up to ASCII white space or a character that ends a link.
    static const QString start = QStringLiteral("assets:///");
    const auto ends = [](QChar c) {
        return c == u' ' || (c >= u'\t' && c <= u'\r') || c == u')' || c == u'"' || c == u'\'' || c == u'<' ||
               c == u'>' || c == u']';
    };
    QList<Reference> out;
    // Each search resumes where the last reference ended, so references never overlap and come out
    // in text order.
    for (qsizetype at = content.indexOf(start); at >= 0; at = content.indexOf(start, at)) {
        qsizetype end = at + start.size();
        while (end < content.size() && !ends(content.at(end)))
            ++end;
        if (end > at + start.size())
            out.append({at, end - at, content.sliced(at, end - at)});
        at = end;
    }
    return out;
}

QString ExportPictures::rewrite(const QString &content,
                                const std::function<std::optional<QString>(const QString &)> &replace)
{
    QString out;
    out.reserve(content.size());
    qsizetype done = 0;
    for (const Reference &ref : find(content)) {
        // Copies the text between the previous reference and this one; `done` only grows because
        // find returns references in order.
        out += QStringView(content).mid(done, ref.start - done);
        out += replace(ref.text).value_or(ref.text);
        done = ref.start + ref.length;
    }
    out += QStringView(content).mid(done);
    return out;
}

namespace {

QString assetsFolder()
{
    return QFileInfo(AppPath::getAssetsDir()).canonicalFilePath();
}

std::optional<QString> fileIn(const QString &folder, const QString &reference)
{
    const QFileInfo file(AppPath::resolveAssetPath(reference));
    const QString path = file.canonicalFilePath();
    // Canonical paths resolve ".." and links, and an empty one means no such file. The "/" after
    // the folder stops a sibling folder whose name merely starts the same way from matching.
    if (path.isEmpty() || folder.isEmpty() || !file.isFile() || !path.startsWith(folder + QLatin1Char('/')))
        return std::nullopt;
    return path;
}

} // namespace

std::optional<QString> ExportPictures::fileOf(const QString &reference)
{
    return fileIn(assetsFolder(), reference);
}

std::optional<QString> ExportPictures::Files::fileOf(const QString &reference)
{
    if (!m_folder)
        m_folder = assetsFolder();
    // A cached none is returned as well, so a missing picture is looked up on the disk only once
    // per Files.
    auto found = m_files.constFind(reference);
    if (found == m_files.cend())
        found = m_files.insert(reference, fileIn(*m_folder, reference));
    return *found;
}
