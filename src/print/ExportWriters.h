#pragma once

#include "exchange/ExportRequest.h"
#include "exchange/ExportWriter.h"

#include <QSaveFile>

#include <memory>

// The writer of each export format. HTML and PDF lay text out with QtGui, so they need a
// QGuiApplication (the command line makes one on the offscreen platform).
namespace ExportWriters {

std::unique_ptr<ExportWriter> forFormat(ExportRequest::Format format);
// The file of a one-file format, opened for writing (its folder made); it appears at `path` only
// when committed. Throws FileError when it cannot be opened.
std::unique_ptr<QSaveFile> openFile(const QString &path);

} // namespace ExportWriters
