#pragma once

#include "exchange/ExportRequest.h"
#include "exchange/ExportWriter.h"
#include "model/Note.h"

#include <QFuture>
#include <QList>

#include <memory>

class CategoryDao;
class NoteDao;

// Exports the notes a request picks. The notes are read on the database worker, the files written on
// the thread pool; the caller continues on its own thread. The future reports progress (notes written
// of all, its progress range) and can be cancelled: a cancelled or failed export leaves nothing at
// the destination.
class NoteExport final
{
public:
    // The notes `request` picks, oldest first (equal times: smaller id first), whole; read on the
    // database worker. `categoryName` is not set.
    static QFuture<QList<Note>> selectNotes(NoteDao &notes, const ExportRequest &request);
    // Reads the notes and the category names and hands them to `writer`, in order.
    static QFuture<ExportSummary> start(NoteDao &notes, CategoryDao &categories, const ExportRequest &request,
                                        std::unique_ptr<ExportWriter> writer);
};
