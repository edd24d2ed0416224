/*
 * Turns a Note into XHTML fragments. headOf gives the local time, title and meta line. bodyOf
 * renders the note's markdown with QTextDocument and keeps only the inside of its body. sectionOf
 * wraps both in an article, with a day heading when the date changes. Picture references are
 * resolved while the markdown is built, each distinct file getting one token index in Pictures.
 * All text passes through withoutXmlForbidden, so what results can be read as XML.
 */
#include "print/NoteHtml.h"

#include "exchange/ExportPictures.h"
#include "exchange/ExportText.h"
#include "notetext/PreviewText.h"

#include <QDateTime>
#include <QFile>
#include <QTextDocument>

namespace {

// Characters XML 1.0 does not allow anywhere in a document.
QString withoutXmlForbidden(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A valid surrogate pair is kept whole; a lone surrogate fails the isSurrogate test below
        // and is dropped.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        const char16_t u = c.unicode();
        // Drops control characters below 0x20 other than tab, newline and CR, the noncharacters
        // U+FFFE and U+FFFF, and the PreviewText::lineGoesOn marker.
        const bool allowed = (u >= 0x20 || u == u'\t' || u == u'\n' || u == u'\r') && !c.isSurrogate() && u != 0xFFFE &&
                             u != 0xFFFF && c != PreviewText::lineGoesOn;
        if (allowed)
            out += c;
    }
    return out;
}

} // namespace

namespace NoteHtml {

QString pictureToken(int n)
{
    return QStringLiteral("orvalen-picture:%1").arg(n);
}

QString escaped(const QString &text)
{
    return withoutXmlForbidden(text).toHtmlEscaped();
}

QString bodyOf(const Note &note, Pictures *pictures)
{
    const QString markdown = ExportText::pageMarkdown(note.content, [pictures](const QString &reference) {
        const std::optional<QString> file = ExportPictures::fileOf(reference);
        if (!file) {
            // A reference with no file is counted as missing and gets no token.
            ++pictures->missing;
            return std::optional<QString>();
        }
        // A file referred to again reuses its index: references to files a, b, a give tokens 0, 1,
        // 0.
        qsizetype n = pictures->files.indexOf(*file);
        if (n < 0) {
            n = pictures->files.size();
            pictures->files << *file;
        }
        return std::optional<QString>(pictureToken(int(n)));
    });
    QTextDocument document;
    document.setUndoRedoEnabled(false);
    document.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    const QString html = document.toHtml();
    const qsizetype bodyTag = html.indexOf(QLatin1String("<body"));
    // The fragment starts after the '>' that closes the <body …> tag and ends at the last </body>;
    // when either is not found the body is empty.
    const qsizetype start = bodyTag < 0 ? -1 : html.indexOf(QLatin1Char('>'), bodyTag);
    const qsizetype end = html.lastIndexOf(QLatin1String("</body>"));
    if (start < 0 || end < start)
        return {};
    // Filtered again, since the HTML that QTextDocument writes can carry characters XML forbids.
    return withoutXmlForbidden(html.mid(start + 1, end - start - 1)).trimmed();
}

QString headOf(const Note &note)
{
    // fromMSecsSinceEpoch gives local time, so both the HH:mm here and the date in sectionOf are
    // local.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(note.time);
    QString head = QStringLiteral("<h3><span class=\"time\">%1</span> %2</h3>\n")
                       .arg(local.toString(QStringLiteral("HH:mm")), escaped(note.title.simplified()));
    QString meta = ExportText::metaLine(note);
    // The separator is added only when the meta line already has text.
    if (note.isRemove)
        meta += (meta.isEmpty() ? QString() : QStringLiteral(" · ")) + QStringLiteral("已在回收站");
    if (!meta.isEmpty())
        head += QStringLiteral("<p class=\"meta\">%1</p>\n").arg(escaped(meta));
    return head;
}

QString sectionOf(const Note &note, QDate *day, Pictures *pictures)
{
    QString out;
    const QDate date = QDateTime::fromMSecsSinceEpoch(note.time).date();
    // *day takes the note's date, so following notes on the same day share one heading; notes must
    // come in time order or a day gets more than one heading.
    if (date != *day) {
        *day = date;
        out += QStringLiteral("<h2 class=\"day\">%1</h2>\n").arg(escaped(ExportText::dayHeading(date)));
    }
    out += QStringLiteral("<article class=\"note\">\n");
    out += headOf(note);
    out += QStringLiteral("<div class=\"body\">\n");
    out += bodyOf(note, pictures);
    out += QStringLiteral("\n</div>\n</article>\n");
    return out;
}

QString styleSheet()
{
    QFile file(QStringLiteral(":/print/ExportPage.css"));
    // When the resource cannot be opened the page gets an empty style sheet.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace NoteHtml
