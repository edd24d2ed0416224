#pragma once

#include "model/Note.h"

#include <QDate>
#include <QFuture>
#include <QObject>

#include <exception>
#include <functional>

class NoteDao;

// The note being edited and the one road by which it reaches the database. Every change of the
// title, the text or an attribute is written at once as the whole note (NoteDao::update), in the
// order made, so the last change is the one stored. While not writable (no stored note to write
// into, or a note in the trash) changes are held but never written.
class NoteAutosave final : public QObject
{
    Q_OBJECT
public:
    // Told when a write did not reach the database; it may come after this object has gone.
    using FailureReport = std::function<void(const std::exception &)>;

    NoteAutosave(NoteDao &notes, const Note &note, QObject *parent = nullptr);
    Q_DISABLE_COPY_MOVE(NoteAutosave)

    const Note &note() const { return m_note; }
    int64_t noteId() const { return m_note.id; }

    void setWritable(bool writable) { m_writable = writable; }
    bool isWritable() const { return m_writable; }
    void setFailureReport(FailureReport report) { m_report = std::move(report); }

    // Starts afresh on another note; nothing is written.
    void reset(const Note &note);
    // The same note changed elsewhere (a card menu, a move to or from the trash): its fields are
    // taken at once, so that no later write puts an old one back; the title and the text being
    // edited here stay.
    void takeOutsideChange(const Note &note);

    void setTitle(const QString &title);
    void setContent(const QString &content);
    // Keeps the text in step with one change of an editing field (`inserted` replaces `removed`
    // characters at `position`) without copying the field's whole text. Writes nothing: the field's
    // change ends with contentEdited(). False, and the text untouched, when the change does not
    // fit the text held or would not leave it `resultLength` long.
    bool spliceContent(qsizetype position, qsizetype removed, const QString &inserted, qsizetype resultLength);
    // The text was brought up to date (spliceContent or setContent): it is written.
    void contentEdited();

    void setWeather(int code, int level);
    void setMood(const QString &mood, const QString &level);
    void setLocation(const QString &location);
    // Moves the note to local day `day` keeping its time of day; `timeStored` follows the write.
    void moveToDay(QDate day);
    // Moves the note to the instant `timeMs`; `timeStored` follows the write.
    void moveTo(int64_t timeMs);

    // Writes the note as held though nothing in it changed (a move of the cursor): a write made
    // elsewhere meanwhile is replaced. Does not tell `changed`.
    void rewrite();

Q_SIGNALS:
    // After every change, once its write has been issued (not while not writable).
    void changed(const Note &note);
    // A moved date reached the database.
    void timeStored();

private:
    void store(bool tell);
    QFuture<void> write();

    NoteDao &m_notes;
    Note m_note;
    bool m_writable = true;
    FailureReport m_report;
};
