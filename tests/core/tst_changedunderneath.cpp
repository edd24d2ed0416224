// The diary changed underneath the editor: the rule that settles the open note, carried out over a
// real database with a second connection as the other writer, and the notice of another
// connection's commit.
#include "PrivateDatabaseFixture.h"
#include "Records.h"

#include "editing/NoteAutosave.h"
#include "paths/AppPath.h"
#include "store/AppDB.h"
#include "store/ChangedUnderneath.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

using Step = ChangedUnderneath::Step;

Note base()
{
    return Records::note(7, PrivateDatabaseFixture::localMs(2024, 3, 5, 21, 40), QStringLiteral("标题"),
                         QStringLiteral("base"));
}

Note withText(const QString &text)
{
    Note n = base();
    n.content = text;
    return n;
}

} // namespace

Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(std::optional<Note>)

class TestChangedUnderneath : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_db = std::make_unique<PrivateDatabaseFixture>(); }
    void cleanup()
    {
        m_other.reset();
        m_db.reset();
    }

    void decide_data();
    void decide();
    void autosave_settlesAnotherConnectionsWrite_data();
    void autosave_settlesAnotherConnectionsWrite();
    void anotherConnectionsCommit_isAnnouncedOnce();

private:
    // A second connection to the same database file, as a command beside the window has.
    AppDB &other()
    {
        if (!m_other) {
            m_other = std::make_unique<AppDB>();
            m_other->open(AppPath::getDatabaseDir()).waitForFinished();
        }
        return *m_other;
    }

    std::unique_ptr<PrivateDatabaseFixture> m_db;
    std::unique_ptr<AppDB> m_other;
};

void TestChangedUnderneath::decide_data()
{
    QTest::addColumn<Note>("mine");
    QTest::addColumn<std::optional<Note>>("stored");
    QTest::addColumn<Step>("step");
    const Note b = base();
    Note moved = b;
    moved.time += 60000;
    Note otherMood = b;
    otherMood.mood = QStringLiteral("MOOD_SAD");
    Note named = b;
    named.categoryName = QStringLiteral("never stored");
    QTest::addRow("nothing changed anywhere") << b << std::optional<Note>(b) << Step::Write;
    QTest::addRow("typed, row as loaded") << withText("mine") << std::optional<Note>(b) << Step::Write;
    QTest::addRow("row changed, nothing typed") << b << std::optional<Note>(withText("theirs")) << Step::TakeStored;
    QTest::addRow("row moved in time, nothing typed") << b << std::optional<Note>(moved) << Step::TakeStored;
    QTest::addRow("both changed the text")
        << withText("mine") << std::optional<Note>(withText("theirs")) << Step::KeepBoth;
    QTest::addRow("mood here, text there") << otherMood << std::optional<Note>(withText("theirs")) << Step::KeepBoth;
    QTest::addRow("both made the same change")
        << withText("same") << std::optional<Note>(withText("same")) << Step::Nothing;
    QTest::addRow("a name that is never stored is no change") << named << std::optional<Note>(b) << Step::Write;
    QTest::addRow("purged, nothing typed") << b << std::optional<Note>() << Step::Nothing;
    QTest::addRow("purged, typed") << withText("mine") << std::optional<Note>() << Step::WriteBack;
}

void TestChangedUnderneath::decide()
{
    QFETCH(Note, mine);
    QFETCH(std::optional<Note>, stored);
    QFETCH(Step, step);
    QCOMPARE(ChangedUnderneath::decide(base(), mine, stored), step);
}

void TestChangedUnderneath::autosave_settlesAnotherConnectionsWrite_data()
{
    QTest::addColumn<bool>("typed");
    QTest::addColumn<bool>("purged");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<QStringList>("storedTexts");
    QTest::addRow("nothing typed: the row is taken")
        << false << false << "theirs" << QStringList{QStringLiteral("theirs")};
    QTest::addRow("typed: both kept") << true << false << "base mine"
                                      << QStringList{QStringLiteral("base mine"), QStringLiteral("theirs")};
    QTest::addRow("typed into a purged note: written back")
        << true << true << "base mine" << QStringList{QStringLiteral("base mine")};
}

// The other connection writes after the editor loaded the note; then the editor types (or not) and
// settles. The row ends as the rule says, and nothing either side wrote is gone.
void TestChangedUnderneath::autosave_settlesAnotherConnectionsWrite()
{
    QFETCH(bool, typed);
    QFETCH(bool, purged);
    QFETCH(QString, expectedText);
    QFETCH(QStringList, storedTexts);
    m_db->add(base());
    NoteAutosave autosave(m_db->notes(), base());
    QSignalSpy taken(&autosave, &NoteAutosave::storedTaken);
    if (purged)
        other().noteDao().remove(base().id).waitForFinished();
    else
        other().noteDao().update(withText(QStringLiteral("theirs"))).waitForFinished();
    if (typed)
        autosave.setContent(QStringLiteral("base mine")); // the write finds the row changed
    else
        autosave.settleUnderneath();
    m_db->db().worker().waitForDone();
    QTRY_COMPARE(autosave.note().content, expectedText);
    QCOMPARE(taken.size(), typed ? 0 : 1);

    QStringList texts;
    QList<Note> all = m_db->notes().getByTimeDesc().result();
    for (const Note &n : all)
        texts << n.content;
    texts.sort();
    QCOMPARE(texts, storedTexts);
    for (const Note &n : all) {
        const bool copy = n.id != base().id;
        QCOMPARE(n.title, copy ? QStringLiteral("标题") + ChangedUnderneath::conflictMark() : QStringLiteral("标题"));
    }

    // Settled, the next change is written over the row as it now stands, with no further copy.
    autosave.setTitle(QStringLiteral("later"));
    m_db->db().worker().waitForDone();
    QCOMPARE(m_db->notes().getById(base().id).result()->title, QStringLiteral("later"));
    QCOMPARE(m_db->notes().getByTimeDesc().result().size(), storedTexts.size());
}

void TestChangedUnderneath::anotherConnectionsCommit_isAnnouncedOnce()
{
    QSignalSpy changed(&m_db->db().changes(), &DiaryChanges::changedElsewhere);
    m_db->add(base());
    m_db->notes().update(withText(QStringLiteral("own"))).waitForFinished();
    // The other connection's commit is told, on this thread; the window's own writes are not.
    other().noteDao().insert(Records::note(8, 1, QStringLiteral("b"), QStringLiteral("c"))).waitForFinished();
    QVERIFY(changed.wait(60000));
    QCOMPARE(changed.size(), 1);
}

QTEST_GUILESS_MAIN(TestChangedUnderneath)
#include "tst_changedunderneath.moc"
