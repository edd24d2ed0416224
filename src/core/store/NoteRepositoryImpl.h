#pragma once

#include "model/Note.h"
#include "store/BaseRepository.h"

struct NoteRowTraits
{
    static QString table() { return QStringLiteral("note"); }
    static QStringList columns();     // the twelve columns of the map form
    static QStringList readColumns(); // the eleven columns a row is read from
    static Note fromRow(const Statement &st);
};

using NoteRepository = BaseRepository<Note, NoteRowTraits>;

// The only code that issues SQL for the `note` table.
class NoteRepositoryImpl final : public NoteRepository
{
public:
    using NoteRepository::NoteRepository;
};
