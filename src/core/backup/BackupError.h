#pragma once

#include "base/Errors.h"

// A backup or restore that could not be done, with the kind of cause so a page can name it.
class BackupError : public OrvalenError
{
public:
    enum class Kind {
        Busy,          // another backup or restore is running
        NotWritable,   // the target folder cannot be written
        DiskFull,      // no space left while writing
        NotArchive,    // the file is missing or not a ZIP archive
        NoDump,        // the archive holds no "backup/data.json"
        BadDump,       // the dump breaks the reading rules
        UnsafeArchive, // an entry would land outside the unpack folder, or is a link
        TooLarge,      // the archive inflates past the limit
        FileIo,        // any other file operation failed
        Canceled,      // the user cancelled the job
    };

    BackupError(Kind kind, const QString &message) : OrvalenError(message), m_kind(kind) {}
    void raise() const override { throw *this; }
    BackupError *clone() const override { return new BackupError(*this); }

    Kind kind() const { return m_kind; }

    // A short sentence for the message bar naming the cause of any failure of a chain.
    static QString describe(const std::exception &e);

private:
    Kind m_kind;
};
