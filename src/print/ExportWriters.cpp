/*
 * Picks the ExportWriter for an export format, and opens the QSaveFile that the one-file writers
 * (HTML, PDF) write into, making its folder first.
 */
#include "print/ExportWriters.h"

#include "base/Errors.h"
#include "exchange/MarkdownFolderWriter.h"
#include "print/HtmlPageWriter.h"
#include "print/PdfBookWriter.h"

#include <QDir>
#include <QFileInfo>

namespace ExportWriters {

std::unique_ptr<ExportWriter> forFormat(ExportRequest::Format format)
{
    switch (format) {
    case ExportRequest::Format::Html:
        return std::make_unique<HtmlPageWriter>();
    case ExportRequest::Format::Pdf:
        return std::make_unique<PdfBookWriter>();
    case ExportRequest::Format::Markdown:
        break;
    }
    // Markdown, and any value outside the enum, falls through to the Markdown folder writer.
    return std::make_unique<MarkdownFolderWriter>();
}

std::unique_ptr<QSaveFile> openFile(const QString &path)
{
    // The result of mkpath is ignored; a folder that cannot be made shows up as the open failure
    // below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto file = std::make_unique<QSaveFile>(path);
    if (!file->open(QIODevice::WriteOnly))
        throw FileError(QStringLiteral("无法写入 %1：%2").arg(path, file->errorString()));
    return file;
}

} // namespace ExportWriters
