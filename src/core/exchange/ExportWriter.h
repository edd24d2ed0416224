#pragma once

#include "exchange/ExportRequest.h"
#include "model/Note.h"

#include <QString>

// What an export wrote.
struct ExportSummary
{
    QString path;
    int notes = 0;
    int pictures = 0;        // picture files written or embedded
    int missingPictures = 0; // references to pictures the diary does not have
};

// Writes one export format. The export hands it the notes oldest first and calls finish() when
// every note is in; only then does the destination appear. A writer destroyed without finish()
// leaves nothing behind. Runs on one worker thread; it may block on the disk.
class ExportWriter
{
public:
    virtual ~ExportWriter() = default;
    // Before the first note: how many notes follow. Throws FileError when the destination cannot be written.
    virtual void begin(const ExportRequest &request, int noteCount) = 0;
    // One note, whole, with its category's name in `categoryName`.
    virtual void add(const Note &note) = 0;
    virtual ExportSummary finish() = 0;
};
