/*
 * Holds the note being edited and writes the whole note through NoteDao::updateChecked after each
 * change, passing a shared base that the database worker compares with the stored row. m_base is
 * shared with jobs already queued, so reset swaps in a new base while earlier writes keep the old
 * one, and takeOutsideChange updates the base on the worker. The outcome of a checked write or a
 * settle comes back to settled(), which may take the stored row or announce a change of the diary.
 */
#include "editing/NoteAutosave.h"

#include "base/DiaryLog.h"
#include "base/Errors.h"
#include "notetext/EditorDateUtil.h"
#include "store/DbWorker.h"
#include "store/DiaryChanges.h"
#include "store/NoteDao.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>

namespace {
// Console lines carry at most the start of a long text.
QString clip(const QString &text)
{
    // A 300-character text logs its first 120 characters followed by the total, 300.
    constexpr int kMax = 120;
    if (text.size() <= kMax)
        return text;
    return text.left(kMax) + QStringLiteral("… (%1 characters)").arg(text.size());
}
} // namespace

NoteAutosave::NoteAutosave(NoteDao &notes, const Note &note, QObject *parent)
    : QObject(parent), m_notes(notes), m_note(note), m_base(std::make_shared<ChangedUnderneath::Base>(note))
{
}

void NoteAutosave::reset(const Note &note)
{
    m_note = note;
    // Writes still queued for the note before keep its base.
    m_base = std::make_shared<ChangedUnderneath::Base>(note);
}

void NoteAutosave::takeOutsideChange(const Note &note)
{
    // The title and text are kept from this editor because they may hold edits not yet written;
    // every other field comes from the outside note.
    const QString title = m_note.title;
    const QString content = m_note.content;
    m_note = note;
    m_note.title = title;
    m_note.content = content;
    // The page that changed the note writes those fields next: they are no change underneath.
    m_notes.worker()->run([base = m_base, note] {
        Note taken = note;
        taken.title = base->note.title;
        taken.content = base->note.content;
        base->note = taken;
    });
}

void NoteAutosave::settleUnderneath()
{
    if (!m_writable)
        return;
    // A copy, so the outcome can be compared with what was sent even after m_note has moved on.
    const Note sent = m_note;
    m_notes.settle(sent, m_base)
        .then(this, [this, sent](const ChangedUnderneath::Outcome &outcome) { settled(outcome, sent); })
        .onFailed(this, [](const std::exception &e) {
            // Nothing was written; the next write checks again.
            qWarning().noquote() << "settle error = " + errorMessage(e);
        });
}

void NoteAutosave::settled(const ChangedUnderneath::Outcome &outcome, const Note &sent)
{
    switch (outcome.step) {
    case ChangedUnderneath::Step::TakeStored:
        // Changed here since: the write of that change settles it.
        if (!outcome.stored || !ChangedUnderneath::sameStored(m_note, sent) || outcome.stored->id != m_note.id)
            return;
        // The base is updated on the worker as well, so the next checked write compares with the
        // row just taken and not with the one it replaced.
        m_note = *outcome.stored;
        m_notes.worker()->run([base = m_base, stored = *outcome.stored] { base->note = stored; });
        Q_EMIT storedTaken(m_note);
        return;
    case ChangedUnderneath::Step::KeepBoth:
    case ChangedUnderneath::Step::WriteBack:
        // A note came into the lists without any page's doing.
        if (m_notes.changes())
            m_notes.changes()->announce();
        return;
    // Any other step needs nothing from the editor.
    default:
        return;
    }
}

void NoteAutosave::setTitle(const QString &title)
{
    m_note.title = title;
    store(true);
}

void NoteAutosave::setContent(const QString &content)
{
    m_note.content = content;
    contentEdited();
}

bool NoteAutosave::spliceContent(qsizetype position, qsizetype removed, const QString &inserted, qsizetype resultLength)
{
    const qsizetype length = m_note.content.size();
    // Example: for a 10-character text, position 8, removed 2 and "abc" inserted give 10 - 2 + 3 =
    // 11, so resultLength must be 11. Position 9 with 2 removed runs past the end and is refused.
    if (position < 0 || removed < 0 || position + removed > length ||
        length - removed + inserted.size() != resultLength)
        return false;
    m_note.content.replace(position, removed, inserted);
    return true;
}

void NoteAutosave::contentEdited()
{
    store(true);
}

void NoteAutosave::setWeather(int code, int level)
{
    m_note.weather = code;
    m_note.weatherLevel = level;
    store(true);
}

void NoteAutosave::setMood(const QString &mood, const QString &level)
{
    m_note.mood = mood;
    m_note.moodLevel = level;
    store(true);
}

void NoteAutosave::setLocation(const QString &location)
{
    m_note.location = location;
    store(true);
}

void NoteAutosave::moveToDay(QDate day)
{
    if (day.isValid())
        moveTo(EditorDateUtil::moveToDate(m_note.time, day));
}

void NoteAutosave::moveTo(int64_t timeMs)
{
    // Unlike the other setters, a note that is not writable keeps its old time: nothing changes
    // and neither changed nor timeStored is emitted.
    if (!m_writable)
        return;
    m_note.time = timeMs;
    qInfo().noquote() << "time = " + QString::number(m_note.time);
    QFuture<void> written = write();
    Q_EMIT changed(m_note);
    // The guard covers the editor going away before the write ends. The empty onFailed handler
    // ends the chain because write() has already handed the failure to the report.
    QPointer<NoteAutosave> self(this);
    written
        .then(this,
              [self] {
                  if (self)
                      Q_EMIT self->timeStored();
              })
        .onFailed([] {});
}

void NoteAutosave::rewrite()
{
    store(false);
}

void NoteAutosave::store(bool tell)
{
    // Edits made while not writable stay in m_note; the first store after setWritable(true) writes
    // them all at once.
    if (!m_writable)
        return;
    qCInfo(lcDiary).noquote() << "content = " + clip(m_note.content);
    write();
    if (tell)
        Q_EMIT changed(m_note);
}

QFuture<void> NoteAutosave::write()
{
    // The report is kept by the write, which may fail after this object has gone.
    const FailureReport report = m_report;
    const auto failed = [report](const std::exception &e) {
        if (report)
            report(e);
    };
    const Note sent = m_note;
    QPointer<NoteAutosave> self(this);
    try {
        // Continuations run with the application as context, not this object, so a failure is
        // still reported after the editor has gone; self is checked before settling.
        return m_notes.updateChecked(sent, m_base)
            .then(QCoreApplication::instance(),
                  [self, sent](const ChangedUnderneath::Outcome &outcome) {
                      if (self)
                          self->settled(outcome, sent);
                  })
            .onFailed(QCoreApplication::instance(), [failed](const std::exception &e) {
                failed(e);
                // Rethrown so the returned future stays failed and moveTo does not emit
                // timeStored.
                throw;
            });
    } catch (const std::exception &e) {
        failed(e);
        return QtFuture::makeExceptionalFuture<void>(std::current_exception());
    }
}
