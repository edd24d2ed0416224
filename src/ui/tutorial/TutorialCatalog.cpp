/*
 * Reads every "*.md" resource in the tutorial folder once into a static list, titling each from
 * its first "# " heading. The search and preview helpers then work on that list. search checks
 * every whitespace-separated word of the query against the whole markdown. previewMarkdown
 * rewrites relative picture paths so the preview loads them from the resources.
 */
#include "tutorial/TutorialCatalog.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

QList<TutorialCatalog::Tutorial> load()
{
    QList<TutorialCatalog::Tutorial> list;
    const QDir dir(TutorialCatalog::folder);
    const QStringList names = dir.entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        TutorialCatalog::Tutorial t;
        t.file = file.fileName();
        t.markdown = QString::fromUtf8(file.readAll());
        for (const QString &line : t.markdown.split(QLatin1Char('\n'))) {
            // Only a line that starts exactly with "# " counts, so "## Part" is passed over.
            // Trimming also drops a trailing carriage return.
            if (line.startsWith(QLatin1String("# "))) {
                t.title = line.mid(2).trimmed();
                break;
            }
        }
        if (t.title.isEmpty())
            t.title = name;
        list << t;
    }
    return list;
}

} // namespace

const QList<TutorialCatalog::Tutorial> &TutorialCatalog::all()
{
    // Read once from the compiled-in resources (memory, not disk).
    static const QList<Tutorial> list = load();
    return list;
}

QString TutorialCatalog::previewMarkdown(const QString &markdown)
{
    // "](pictures/…)" → "](qrc:/assets/tutorials/pictures/…)"; addresses with a scheme stay.
    static const QRegularExpression relative(
        QStringLiteral(R"((!\[[^\]]*\]\()(?![a-zA-Z][a-zA-Z0-9+.-]*:)([^)\s]+\)))"));
    QString out = markdown;
    out.replace(relative, QStringLiteral("\\1qrc") + folder + QStringLiteral("\\2"));
    return out;
}

QList<int> TutorialCatalog::search(const QString &query)
{
    const QStringList words = query.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    QList<int> found;
    const QList<Tutorial> &list = all();
    for (int i = 0; i < list.size(); ++i) {
        bool all = true;
        for (const QString &word : words)
            all = all && list[i].markdown.contains(word, Qt::CaseInsensitive);
        if (all)
            found << i;
    }
    return found;
}
