#include "editing/NoteAutosave.h"

#include "base/DiaryLog.h"
#include "notetext/EditorDateUtil.h"
#include "store/NoteDao.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>

namespace {
// Console lines carry at most the start of a long text.
QString clip(const QString &text)
{
    constexpr int kMax = 120;
    if (text.size() <= kMax)
        return text;
    return text.left(kMax) + QStringLiteral("… (%1 characters)").arg(text.size());
}
} // namespace

NoteAutosave::NoteAutosave(NoteDao &notes, const Note &note, QObject *parent)
    : QObject(parent), m_notes(notes), m_note(note)
{
}

void NoteAutosave::reset(const Note &note)
{
    m_note = note;
}

void NoteAutosave::takeOutsideChange(const Note &note)
{
    const QString title = m_note.title;
    const QString content = m_note.content;
    m_note = note;
    m_note.title = title;
    m_note.content = content;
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
    if (!m_writable)
        return;
    m_note.time = timeMs;
    qInfo().noquote() << "time = " + QString::number(m_note.time);
    QFuture<void> written = write();
    Q_EMIT changed(m_note);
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
    try {
        return m_notes.update(m_note).onFailed(QCoreApplication::instance(), [failed](const std::exception &e) {
            failed(e);
            throw;
        });
    } catch (const std::exception &e) {
        failed(e);
        return QtFuture::makeExceptionalFuture<void>(std::current_exception());
    }
}
