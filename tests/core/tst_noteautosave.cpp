// The autosave of the note being edited, over a real database: every change stored as the whole
// note, the last of a burst winning, a card-menu change never written back over, a write made
// elsewhere taken rather than replaced, a failed write reported.
#include "PrivateDatabaseFixture.h"

#include "base/Errors.h"
#include "editing/NoteAutosave.h"
#include "store/NoteDao.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

enum class Edit { Title, Content, Splice, Weather, Mood, Location };

Note storedNote(int64_t id)
{
    Note note = Records::note(id, PrivateDatabaseFixture::localMs(2024, 3, 5, 21, 40, 10), QStringLiteral("标题"),
                              QStringLiteral("hello"));
    note.location = QStringLiteral("杭州");
    return note;
}

} // namespace

Q_DECLARE_METATYPE(Edit)

class TestNoteAutosave : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_db = std::make_unique<PrivateDatabaseFixture>(); }
    void cleanup() { m_db.reset(); }

    void everyChange_writesTheWholeNote_data();
    void everyChange_writesTheWholeNote();
    void burstOfChanges_theLastIsStored();
    void outsideChange_isNeverWrittenBack();
    void spliceThatDoesNotFit_leavesTheTextAlone_data();
    void spliceThatDoesNotFit_leavesTheTextAlone();
    void rewrite_afterAWriteMadeElsewhere_takesTheStoredRow();
    void moveToDay_keepsTheTimeOfDay_andTellsOnceStored();
    void notWritable_holdsChangesButWritesNothing();
    void failedWrite_isReported_evenAfterTheAutosaveHasGone();

private:
    std::optional<Note> row(int64_t id)
    {
        m_db->db().worker().waitForDone();
        return m_db->notes().getById(id).result();
    }

    std::unique_ptr<PrivateDatabaseFixture> m_db;
};

void TestNoteAutosave::everyChange_writesTheWholeNote_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addRow("title") << Edit::Title;
    QTest::addRow("whole text") << Edit::Content;
    QTest::addRow("text spliced, then ended") << Edit::Splice;
    QTest::addRow("weather") << Edit::Weather;
    QTest::addRow("mood") << Edit::Mood;
    QTest::addRow("place") << Edit::Location;
}

// Each change writes the note as held, every other field included, and tells once.
void TestNoteAutosave::everyChange_writesTheWholeNote()
{
    QFETCH(Edit, edit);
    const Note start = storedNote(1);
    m_db->add(start);
    // The row drifted from what the editor holds: the write puts back every field, not only the changed one.
    Note drifted = start;
    drifted.title = QStringLiteral("elsewhere");
    drifted.content = QStringLiteral("elsewhere");
    drifted.location = QStringLiteral("elsewhere");
    m_db->notes().update(drifted).waitForFinished();

    NoteAutosave autosave(m_db->notes(), start);
    QSignalSpy changed(&autosave, &NoteAutosave::changed);
    Note expected = start;
    switch (edit) {
    case Edit::Title:
        autosave.setTitle(QStringLiteral("新标题"));
        expected.title = QStringLiteral("新标题");
        break;
    case Edit::Content:
        autosave.setContent(QStringLiteral("全新的正文"));
        expected.content = QStringLiteral("全新的正文");
        break;
    case Edit::Splice:
        QVERIFY(autosave.spliceContent(5, 0, QStringLiteral(" world"), 11));
        QVERIFY(autosave.spliceContent(0, 1, QStringLiteral("H"), 11));
        QCOMPARE(changed.size(), 0); // nothing written until the field's change ends
        autosave.contentEdited();
        expected.content = QStringLiteral("Hello world");
        break;
    case Edit::Weather:
        autosave.setWeather(4, 2);
        expected.weather = 4;
        expected.weatherLevel = 2;
        break;
    case Edit::Mood:
        autosave.setMood(QStringLiteral("MOOD_SAD"), QStringLiteral("MID"));
        expected.mood = QStringLiteral("MOOD_SAD");
        expected.moodLevel = QStringLiteral("MID");
        break;
    case Edit::Location:
        autosave.setLocation(QString());
        expected.location = QString();
        break;
    }
    QCOMPARE(autosave.note(), expected);
    QCOMPARE(row(1), std::optional<Note>(expected));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().first().value<Note>(), expected);
}

// Writes issued back to back, without waiting, are stored in order: the row ends as the last one.
void TestNoteAutosave::burstOfChanges_theLastIsStored()
{
    const Note start = storedNote(2);
    m_db->add(start);
    NoteAutosave autosave(m_db->notes(), start);
    QSignalSpy changed(&autosave, &NoteAutosave::changed);
    QString text = start.content;
    for (int i = 0; i < 200; ++i) {
        text += QString::number(i % 10);
        autosave.setContent(text);
        if (i % 50 == 0)
            autosave.setTitle(QStringLiteral("标题 %1").arg(i));
    }
    autosave.setMood(QStringLiteral("MOOD_ANGRY"), QStringLiteral("HIGH"));
    QCOMPARE(changed.size(), 205);
    const std::optional<Note> stored = row(2);
    QVERIFY(stored);
    QCOMPARE(stored->content, text);
    QCOMPARE(stored->title, QStringLiteral("标题 150"));
    QCOMPARE(stored->mood, QStringLiteral("MOOD_ANGRY"));
    QCOMPARE(*stored, autosave.note());
}

// A card menu changes the note's category (or moves it to the trash) and hands the note over
// before storing it: the next keystroke writes the new field, and the typed title and text stay.
void TestNoteAutosave::outsideChange_isNeverWrittenBack()
{
    const Note start = storedNote(3);
    m_db->add(start);
    NoteAutosave autosave(m_db->notes(), start);
    autosave.setTitle(QStringLiteral("typed title"));
    autosave.setContent(QStringLiteral("typed text"));

    Note fromList = start; // the list's copy: the old title and text
    fromList.categoryId = 42;
    fromList.isRemove = 1;
    autosave.takeOutsideChange(fromList);
    m_db->notes().setCategory(start.id, 42).waitForFinished();

    autosave.setContent(QStringLiteral("typed text!"));
    const std::optional<Note> stored = row(3);
    QVERIFY(stored);
    QCOMPARE(stored->categoryId, int64_t(42));
    QCOMPARE(stored->isRemove, 1);
    QCOMPARE(stored->title, QStringLiteral("typed title"));
    QCOMPARE(stored->content, QStringLiteral("typed text!"));
}

void TestNoteAutosave::spliceThatDoesNotFit_leavesTheTextAlone_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<int>("resultLength");
    QTest::addRow("before the start") << -1 << 0 << "x" << 6;
    QTest::addRow("removes past the end") << 4 << 2 << "" << 3;
    QTest::addRow("starts past the end") << 6 << 0 << "x" << 7;
    QTest::addRow("lengths do not add up") << 5 << 0 << "x" << 7;
}

void TestNoteAutosave::spliceThatDoesNotFit_leavesTheTextAlone()
{
    QFETCH(int, position);
    QFETCH(int, removed);
    QFETCH(QString, inserted);
    QFETCH(int, resultLength);
    NoteAutosave autosave(m_db->notes(), storedNote(4));
    QVERIFY(!autosave.spliceContent(position, removed, inserted, resultLength));
    QCOMPARE(autosave.note().content, QStringLiteral("hello"));
}

// A move of the cursor stores the note again; when another writer changed it meanwhile and nothing
// was changed here, that write is kept and the autosave takes it instead of writing its old copy back.
void TestNoteAutosave::rewrite_afterAWriteMadeElsewhere_takesTheStoredRow()
{
    const Note start = storedNote(5);
    m_db->add(start);
    NoteAutosave autosave(m_db->notes(), start);
    Note other = start;
    other.content = QStringLiteral("changed elsewhere");
    m_db->notes().update(other).waitForFinished();
    QSignalSpy changed(&autosave, &NoteAutosave::changed);
    QSignalSpy taken(&autosave, &NoteAutosave::storedTaken);
    autosave.rewrite();
    // The worker may have answered before the continuation was attached, which then runs at once.
    QTRY_COMPARE(taken.size(), 1);
    QCOMPARE(autosave.note(), other);
    QCOMPARE(row(5), std::optional<Note>(other));
    QCOMPARE(changed.size(), 0);
}

void TestNoteAutosave::moveToDay_keepsTheTimeOfDay_andTellsOnceStored()
{
    const Note start = storedNote(6);
    m_db->add(start);
    NoteAutosave autosave(m_db->notes(), start);
    QSignalSpy changed(&autosave, &NoteAutosave::changed);
    QSignalSpy stored(&autosave, &NoteAutosave::timeStored);

    autosave.moveToDay(QDate());
    QCOMPARE(autosave.note().time, start.time);
    QCOMPARE(changed.size(), 0);

    autosave.moveToDay(QDate(2023, 5, 1));
    QCOMPARE(changed.size(), 1);
    // The write may be done before its continuation is attached, which then tells at once.
    QTRY_COMPARE(stored.size(), 1);
    const QDateTime moved = QDateTime::fromMSecsSinceEpoch(row(6)->time);
    QCOMPARE(moved.date(), QDate(2023, 5, 1));
    QCOMPARE(moved.time(), QTime(21, 40, 10));
}

// No stored note to write into, or a note in the trash: the changes are held, the row stays.
void TestNoteAutosave::notWritable_holdsChangesButWritesNothing()
{
    const Note start = storedNote(7);
    m_db->add(start);
    NoteAutosave autosave(m_db->notes(), start);
    autosave.setWritable(false);
    QSignalSpy changed(&autosave, &NoteAutosave::changed);
    autosave.setTitle(QStringLiteral("x"));
    autosave.setContent(QStringLiteral("y"));
    autosave.setWeather(4, 2);
    autosave.rewrite();
    autosave.moveToDay(QDate(2023, 5, 1));
    QCOMPARE(autosave.note().title, QStringLiteral("x"));
    QCOMPARE(autosave.note().time, start.time);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(row(7), std::optional<Note>(start));

    // Writable again, the next change stores everything held.
    autosave.setWritable(true);
    autosave.setMood(QStringLiteral("MOOD_SAD"), QStringLiteral("LOW"));
    QCOMPARE(row(7), std::optional<Note>(autosave.note()));
    QCOMPARE(row(7)->title, QStringLiteral("x"));
}

void TestNoteAutosave::failedWrite_isReported_evenAfterTheAutosaveHasGone()
{
    const Note start = storedNote(8);
    m_db->add(start);
    auto autosave = std::make_unique<NoteAutosave>(m_db->notes(), start);
    QStringList reports;
    autosave->setFailureReport([&reports](const std::exception &e) { reports << errorMessage(e); });
    m_db->execRaw(QStringLiteral("DROP TABLE note"));

    QSignalSpy changed(autosave.get(), &NoteAutosave::changed);
    autosave->setTitle(QStringLiteral("lost"));
    QCOMPARE(changed.size(), 1); // the change is still told: the page keeps showing it
    QCOMPARE(autosave->note().title, QStringLiteral("lost"));
    m_db->db().worker().waitForDone(); // not coalesced with the next: both writes run, both fail
    autosave->setContent(QStringLiteral("also lost"));
    autosave.reset();
    QTRY_COMPARE(reports.size(), 2);
    for (const QString &reason : reports)
        QVERIFY2(reason.contains(QStringLiteral("no such table")), qPrintable(reason));
}

QTEST_GUILESS_MAIN(TestNoteAutosave)
#include "tst_noteautosave.moc"
