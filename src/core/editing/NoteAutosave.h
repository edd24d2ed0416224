#pragma once

#include "model/Note.h"
#include "store/ChangedUnderneath.h"

#include <QDate>
#include <QFuture>
#include <QObject>

#include <exception>
#include <functional>
#include <memory>

class NoteDao;

// The note being edited and the one road by which it reaches the database. Every change of the
// title, the text or an attribute is written at once as the whole note (NoteDao::updateChecked), in
// the order made, so the last change is the one stored. While not writable (no stored note to write
// into, or a note in the trash) changes are held but never written.
// Each write is checked against the note as last loaded or stored here: when another writer changed
// the row meanwhile, ChangedUnderneath settles it (the other version becomes a conflict copy, or the
// row is taken when nothing changed here); settleUnderneath() does the same when the diary changed
// elsewhere.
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
    // The diary changed elsewhere: the stored row is compared with what was last loaded or stored
    // here and settled (storedTaken() when the row is taken). Does nothing while not writable.
    void settleUnderneath();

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
    // The note was taken from its stored row, written elsewhere: the page shows it afresh.
    void storedTaken(const Note &note);

private:
    void store(bool tell);
    QFuture<void> write();
    // Carries out what a checked write or a settling of `sent` found.
    void settled(const ChangedUnderneath::Outcome &outcome, const Note &sent);

    NoteDao &m_notes;
    Note m_note;
    // What was last loaded or stored here, as the database worker knows it.
    std::shared_ptr<ChangedUnderneath::Base> m_base;
    bool m_writable = true;
    FailureReport m_report;
};
