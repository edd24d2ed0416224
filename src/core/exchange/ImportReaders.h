#pragma once

#include "exchange/ImportEntry.h"

#include <QString>

#include <atomic>

// The readers of other diaries' files. Each reads the whole source or nothing: a file it cannot read
// throws ExchangeFormatError whose message names the file and, where known, the line. Non-UTF-8 bytes are
// read as the replacement character, never refused. `cancel`, when given and set, stops the read with
// ExchangeCancelledError. Reading never writes into the source.
namespace ImportReaders {

// A folder of Markdown files: our own export (front matter with every field) and plain folders of
// "YYYY-MM-DD*.md" files without one (the date from the name, the title from the first heading or line).
ImportSource readMarkdownFolder(const QString &folder, const std::atomic_bool *cancel = nullptr);
// jrnl's JSON export (one file).
ImportSource readJrnl(const QString &file, const std::atomic_bool *cancel = nullptr);
// Day One's JSON export: the zip with its journal JSON and photos, or the folder it unpacks to.
ImportSource readDayOne(const QString &path, const std::atomic_bool *cancel = nullptr);
// RedNotebook's data folder: its "YYYY-MM.txt" month files.
ImportSource readRedNotebook(const QString &folder, const std::atomic_bool *cancel = nullptr);

} // namespace ImportReaders
