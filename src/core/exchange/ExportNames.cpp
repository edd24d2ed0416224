/*
 * Builds export file names in stages. safe() swaps characters that file systems refuse for "_" and
 * mends lone surrogates. It then trims, cuts the stem by UTF-8 bytes at grapheme boundaries, drops
 * trailing dots and blanks, guards device names and appends the extension. noteFileName() feeds it
 * a stem made of the date and the title. Folder::take() keeps a case-folded set of the names it
 * has handed out in one folder and numbers any repeat.
 */
#include "exchange/ExportNames.h"

#include <QTextBoundaryFinder>

namespace {

bool isForbidden(QChar c)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    // C0 controls, DEL, C1 controls, the reserved punctuation and the Unicode line and paragraph
    // separators are all refused.
    return c.unicode() < 0x20 || c.unicode() == 0x7F || (c.unicode() >= 0x80 && c.unicode() < 0xA0) ||
           forbidden.contains(c) || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// CON, PRN, AUX, NUL, COM0-9, LPT0-9 (and their superscript-digit forms), before any extension.
bool isDeviceName(const QString &name)
{
    // Only the text before the first dot counts, trimmed and upper-cased, so "com1.tar.gz" and "
    // nul .md" both match.
    const QString base = name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    if (base == QLatin1String("CON") || base == QLatin1String("PRN") || base == QLatin1String("AUX") ||
        base == QLatin1String("NUL"))
        return true;
    // Exactly four characters must match, so "COM10" is not a device name.
    if (base.size() == 4 && (base.startsWith(QLatin1String("COM")) || base.startsWith(QLatin1String("LPT")))) {
        const QChar d = base.at(3);
        return d.isDigit() || d == QChar(0xB9) || d == QChar(0xB2) || d == QChar(0xB3);
    }
    return false;
}

QString dropTrailingDotsAndBlanks(QString text)
{
    while (!text.isEmpty() && (text.back() == QLatin1Char('.') || text.back().isSpace()))
        text.chop(1);
    return text;
}

} // namespace

QString ExportNames::cutToBytes(const QString &stem, int bytes)
{
    // A stem that already fits is returned untouched, without walking its clusters.
    if (stem.toUtf8().size() <= bytes)
        return stem;
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, stem);
    qsizetype end = 0;
    int used = 0;
    // The loop walks grapheme boundaries and adds up each cluster's UTF-8 size, stopping before
    // the cluster that would pass `bytes`. For "日记" with 4 bytes, "日" takes 3, and "记" would bring
    // the total to 6, so "日" is returned. A budget smaller than the first cluster gives an empty
    // string.
    for (qsizetype next = clusters.toNextBoundary(); next > 0; next = clusters.toNextBoundary()) {
        const int size = int(QStringView(stem).mid(end, next - end).toUtf8().size());
        if (used + size > bytes)
            break;
        used += size;
        end = next;
    }
    return stem.left(end);
}

QString ExportNames::safe(const QString &stem, const QString &extension)
{
    QString out;
    out.reserve(stem.size());
    for (QChar c : stem)
        out += isForbidden(c) ? QLatin1Char('_') : c;
    // A lone half of a surrogate pair cannot be written in UTF-8.
    for (qsizetype i = 0; i < out.size(); ++i) {
        // A valid high/low pair is stepped over as one unit; any other surrogate becomes "_".
        const bool paired = out.at(i).isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate();
        if (paired)
            ++i;
        else if (out.at(i).isSurrogate())
            out[i] = QLatin1Char('_');
    }
    // Trimming happens before the cut, so blanks at the edges do not use up the byte budget.
    out = out.trimmed();
    // Room for the extension and a " (99)" that Folder may add.
    const int room = maxBytes - int(extension.toUtf8().size()) - 5;
    // Cutting can leave a dot or blank at the end, so dropping them has to come after the cut.
    out = dropTrailingDotsAndBlanks(cutToBytes(out, room));
    // A stem such as "..." or "   " ends up empty here and becomes "_".
    if (out.isEmpty() || out == QLatin1String("."))
        out = QStringLiteral("_");
    // The extension is included in the check because isDeviceName reads only up to the first dot:
    // "con" with ".md" comes out as "_con.md".
    if (isDeviceName(out + extension))
        out.prepend(QLatin1Char('_'));
    return out + extension;
}

QString ExportNames::noteFileName(const QDateTime &local, const QString &title, const QString &extension)
{
    // The stem begins with the local time as "yyyy-MM-dd HHmm". simplified() folds the title's
    // line breaks and runs of blanks into single spaces.
    const QString when = local.toString(QStringLiteral("yyyy-MM-dd HHmm"));
    const QString oneLine = title.simplified();
    return safe(oneLine.isEmpty() ? when : when + QLatin1Char(' ') + oneLine, extension);
}

QString ExportNames::Folder::take(const QString &safeName)
{
    QString name = safeName;
    const qsizetype dot = safeName.lastIndexOf(QLatin1Char('.'));
    // Requiring dot > 0 means a name whose only dot comes first, like ".md", is treated as all
    // stem and gets " (2)" at its end.
    const bool hasExtension = dot > 0;
    const QString stem = hasExtension ? safeName.left(dot) : safeName;
    const QString extension = hasExtension ? safeName.mid(dot) : QString();
    // Tries 2, 3, … until the case-folded name is free: with "a.md" taken, "A.md" comes back as "A
    // (2).md". The name finally chosen is stored case-folded so later calls see it.
    for (int n = 2; m_taken.contains(name.toCaseFolded()); ++n)
        name = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(extension);
    m_taken.insert(name.toCaseFolded());
    return name;
}
