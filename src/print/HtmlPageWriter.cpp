/*
 * Writes the HTML export as one file through a QSaveFile. begin opens it and writes the head,
 * style sheet and cover. Each add streams a note's section, swapping its picture tokens for base64
 * data: addresses read from the files. finish closes the markup and commits. Calls must run begin,
 * add for each note, then finish, since m_file is set only by begin. Every write checks the byte
 * count and throws FileError, so a failed export never commits and leaves nothing at the
 * destination.
 */
#include "print/HtmlPageWriter.h"

#include "base/Errors.h"
#include "exchange/ExportPictures.h"
#include "print/ExportWriters.h"
#include "print/NoteHtml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

namespace {

const QString titleText = QStringLiteral("Orvalen 日记");

} // namespace

void HtmlPageWriter::write(const QByteArray &bytes)
{
    // A short write throws here, so an incomplete page never reaches commit().
    if (m_file->write(bytes) != bytes.size())
        throw FileError(QStringLiteral("无法写入 %1：%2").arg(m_summary.path, m_file->errorString()));
}

void HtmlPageWriter::write(const QString &text)
{
    write(text.toUtf8());
}

void HtmlPageWriter::begin(const ExportRequest &request, int noteCount)
{
    m_summary = {};
    m_summary.path = QFileInfo(request.destination).absoluteFilePath();
    m_file = ExportWriters::openFile(m_summary.path);
    const QString range = NoteHtml::escaped(request.rangeText());
    // The three strings fill %1 to %3 in one pass; the count then fills the %4 that remains.
    write(QStringLiteral("<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"zh-CN\">\n<head>\n"
                         "<meta charset=\"utf-8\" />\n<title>%1 · %2</title>\n<style>\n%3</style>\n</head>\n<body>\n"
                         "<header class=\"cover\">\n<h1>%1</h1>\n<p class=\"range\">%2</p>\n"
                         "<p class=\"count\">共 %4 篇</p>\n</header>\n")
              .arg(titleText, range, NoteHtml::styleSheet()) // our own, and free of '<' and '&'
              .arg(noteCount));
}

void HtmlPageWriter::add(const Note &note)
{
    NoteHtml::Pictures pictures;
    const QString section = NoteHtml::sectionOf(note, &m_day, &pictures);
    m_summary.missingPictures += pictures.missing;
    // The section goes out piece by piece, each picture's bytes between the pieces.
    const QString prefix = QStringLiteral("src=\"%1").arg(NoteHtml::pictureToken(0).chopped(1));
    qsizetype done = 0;
    // Each later search starts at done, just past the closing quote of the token last replaced, so
    // text already written is never scanned again.
    for (qsizetype at = section.indexOf(prefix); at >= 0; at = section.indexOf(prefix, done)) {
        write(section.mid(done, at - done));
        const qsizetype close = section.indexOf(QLatin1Char('"'), at + prefix.size());
        // An index outside files gives an empty name, whose open fails below, so it counts as a
        // missing picture.
        const QString file = pictures.files.value(section.mid(at + prefix.size(), close - at - prefix.size()).toInt());
        done = close + 1;
        QFile picture(file);
        // The size is checked before reading, so a picture over the limit is never loaded; it and
        // an unreadable file get an empty src.
        if (picture.size() > ExportPictures::maxEmbeddedBytes || !picture.open(QIODevice::ReadOnly)) {
            ++m_summary.missingPictures;
            write(QByteArrayLiteral("src=\"\""));
            continue;
        }
        const QByteArray bytes = picture.readAll();
        // The type is judged from both the name and the bytes.
        const QString mime = QMimeDatabase().mimeTypeForFileNameAndData(file, bytes).name();
        write(QStringLiteral("src=\"data:%1;base64,").arg(mime).toUtf8());
        write(bytes.toBase64());
        write(QByteArrayLiteral("\""));
        // m_embedded counts distinct files, so a picture shown in several notes is embedded each
        // time but counted once in pictures.
        m_embedded.insert(file);
    }
    write(section.mid(done));
    ++m_summary.notes;
    m_summary.pictures = int(m_embedded.size());
}

ExportSummary HtmlPageWriter::finish()
{
    write(QStringLiteral("</body>\n</html>\n"));
    // Only here does the file appear at the destination; an exception before this leaves the
    // destination untouched.
    if (!m_file->commit())
        throw FileError(QStringLiteral("无法写入 %1：%2").arg(m_summary.path, m_file->errorString()));
    return m_summary;
}
