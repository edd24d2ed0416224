// The window beside the command line: the real `orvalen` binary, run as a child process on the
// window's data folder, writes notes while the pages are open; the list, the trash and the open
// editor follow, and what the user typed is never lost to the command's write.
#include "AppInstanceFixture.h"
#include "WorkerHold.h"

#include "base/BusyTracker.h"
#include "editing/NoteAutosave.h"
#include "editor/MarkdownEditorWrapWidget.h"
#include "notes/NoteListModel.h"
#include "notes/NoteListWidget.h"
#include "notes/TimelineWidget.h"
#include "notes/TrashWidget.h"
#include "store/AppDB.h"
#include "store/ChangedUnderneath.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QtTest>

#include <memory>

class TestDiaryChanges : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_store = std::make_unique<AppInstanceFixture>(); }
    void cleanup()
    {
        m_window.reset();
        QTRY_COMPARE(BusyTracker::pending(), 0);
        m_store.reset();
    }

    void commands_theListsFollow_data();
    void commands_theListsFollow();
    void editOfTheOpenNote_untyped_editorShowsTheNewText();
    void editOfTheOpenNote_typed_keepsTheTypingAndACopy();
    void commandsAndTyping_atOnce_loseNoWrite();

private:
    // Runs `orvalen ARGS` on the window's data folder; returns its standard output, failing on a
    // non-zero exit.
    QString command(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral(ORVALEN_BINARY),
                QStringList{QStringLiteral("--data-dir"), m_store->dir().path()} + args);
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            qWarning().noquote() << args.join(' ') << QString::fromUtf8(p.readAllStandardError());
            return QString();
        }
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    TimelineWidget *open(QWidget *page, TimelineWidget *timeline)
    {
        m_window.reset(page);
        page->resize(1200, 800);
        page->show();
        return timeline;
    }

    TimelineWidget *openTimeline(const QList<Note> &notes)
    {
        NoteListWrap wrap;
        wrap.titleInfo.title = QStringLiteral("全部日记");
        wrap.noteList = notes;
        auto *page = new TimelineWidget(m_store->ui(), wrap);
        return open(page, page);
    }

    static QList<int64_t> listed(TimelineWidget *page)
    {
        QList<int64_t> ids;
        const NoteListModel *model = page->noteList()->model();
        for (int i = 0; i < model->rowCount(); ++i)
            ids << model->noteAt(i).id;
        return ids;
    }

    std::unique_ptr<AppInstanceFixture> m_store;
    std::unique_ptr<QWidget> m_window;
};

void TestDiaryChanges::commands_theListsFollow_data()
{
    QTest::addColumn<bool>("trashPage");
    QTest::addColumn<QString>("step");
    QTest::addRow("timeline: add") << false << "add";
    QTest::addRow("timeline: trash") << false << "trash";
    QTest::addRow("trash page: trash") << true << "trash";
    QTest::addRow("trash page: untrash") << true << "untrash";
    QTest::addRow("trash page: purge") << true << "purge";
}

// Each command's change reaches the page that shows notes, with no action in the window.
void TestDiaryChanges::commands_theListsFollow()
{
    QFETCH(bool, trashPage);
    QFETCH(QString, step);
    const Note live = m_store->addNote(QStringLiteral("live"), 5, QStringLiteral("text"));
    const Note trashed = m_store->addNote(QStringLiteral("trashed"), 6, QStringLiteral("old"), 1);
    TimelineWidget *page = nullptr;
    if (trashPage) {
        auto *trash = new TrashWidget(m_store->ui());
        page = open(trash, trash->timeline());
        QTRY_COMPARE(listed(page), QList<int64_t>{trashed.id});
    } else {
        page = openTimeline({live});
    }

    QList<int64_t> expected;
    if (step == QLatin1String("add")) {
        const QString id = command({QStringLiteral("add"), QStringLiteral("--title"), QStringLiteral("新"),
                                    QStringLiteral("from the terminal")});
        QVERIFY(!id.isEmpty());
        expected = {id.toLongLong(), live.id};
    } else if (step == QLatin1String("trash")) {
        QVERIFY(!command({step, QString::number(live.id)}).isEmpty());
        expected = trashPage ? QList<int64_t>{live.id, trashed.id} : QList<int64_t>{};
    } else {
        QStringList args{step, QString::number(trashed.id)};
        if (step == QLatin1String("purge"))
            args << QStringLiteral("--yes");
        QVERIFY(!command(args).isEmpty());
        expected = {};
    }
    QTRY_COMPARE(listed(page), expected);
}

// Nothing typed since the note was loaded: the editor shows what the command wrote.
void TestDiaryChanges::editOfTheOpenNote_untyped_editorShowsTheNewText()
{
    const Note note = m_store->addNote(QStringLiteral("标题"), 5, QStringLiteral("before"));
    TimelineWidget *page = openTimeline({note});
    MarkdownEditorWrapWidget *editor = page->editor();
    QVERIFY(editor);
    QCOMPARE(editor->contentField()->toPlainText(), QStringLiteral("before"));

    QVERIFY(!command({QStringLiteral("edit"), QString::number(note.id), QStringLiteral("--text"),
                      QStringLiteral("after"), QStringLiteral("--title"), QStringLiteral("新标题")})
                 .isEmpty());
    QTRY_COMPARE(editor->contentField()->toPlainText(), QStringLiteral("after"));
    QCOMPARE(editor->titleField()->text(), QStringLiteral("新标题"));
    // The editor keeps writing on top of the command's version, and no copy was made.
    editor->contentField()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor->contentField(), QStringLiteral("!"));
    m_store->db().worker().waitForDone();
    const QList<Note> all = m_store->allNotes();
    QCOMPARE(all.size(), 1);
    QCOMPARE(all.first().content, QStringLiteral("after!"));
    QCOMPARE(all.first().title, QStringLiteral("新标题"));
}

// Typed before the command wrote: the typing stays in the editor and in the note, and the command's
// version is kept as a note of its own.
void TestDiaryChanges::editOfTheOpenNote_typed_keepsTheTypingAndACopy()
{
    const Note note = m_store->addNote(QStringLiteral("标题"), 5, QStringLiteral("before"));
    TimelineWidget *page = openTimeline({note});
    MarkdownEditorWrapWidget *editor = page->editor();
    QVERIFY(editor);
    editor->contentField()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor->contentField(), QStringLiteral(" typed"));
    m_store->db().worker().waitForDone();
    // The window's database worker is held while the command writes and the user types on, so both
    // changes are surely made before the window looks at the diary again.
    WorkerHold hold(m_store->db());
    QVERIFY(!command({QStringLiteral("edit"), QString::number(note.id), QStringLiteral("--text"),
                      QStringLiteral("from the command")})
                 .isEmpty());
    QTest::keyClicks(editor->contentField(), QStringLiteral(" more"));
    hold.release();

    const QString typed = QStringLiteral("before typed more");
    QTRY_COMPARE(m_store->allNotes().size(), 2);
    QCOMPARE(editor->contentField()->toPlainText(), typed);
    m_store->db().worker().waitForDone();
    const QList<Note> all = m_store->allNotes();
    const auto mine = std::find_if(all.begin(), all.end(), [&](const Note &n) { return n.id == note.id; });
    const auto copy = std::find_if(all.begin(), all.end(), [&](const Note &n) { return n.id != note.id; });
    QVERIFY(mine != all.end() && copy != all.end());
    QCOMPARE(mine->content, typed);
    QCOMPARE(copy->content, QStringLiteral("from the command"));
    QCOMPARE(copy->title, QStringLiteral("标题") + ChangedUnderneath::conflictMark());
    // The copy appears in the list as well.
    QTRY_COMPARE(listed(page).size(), 2);
}

// Two commands at once while the window writes the open note: every write is kept.
void TestDiaryChanges::commandsAndTyping_atOnce_loseNoWrite()
{
    const Note note = m_store->addNote(QStringLiteral("open"), 5, QString());
    TimelineWidget *page = openTimeline({note});
    MarkdownEditorWrapWidget *editor = page->editor();
    QVERIFY(editor);
    const QString binary = QStringLiteral(ORVALEN_BINARY);
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int i = 0; i < 2; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(binary, {QStringLiteral("--data-dir"), m_store->dir().path(), QStringLiteral("add"),
                          QStringLiteral("note %1").arg(i)});
        runs.push_back(std::move(p));
    }
    QString typed;
    for (int i = 0; i < 40; ++i) {
        QTest::keyClicks(editor->contentField(), QStringLiteral("x"));
        typed += QLatin1Char('x');
        QCoreApplication::processEvents();
    }
    for (auto &p : runs) {
        QVERIFY(p->state() == QProcess::NotRunning || p->waitForFinished(120000));
        QCOMPARE(p->exitCode(), 0);
    }
    m_store->db().worker().waitForDone();
    QStringList texts;
    for (const Note &n : m_store->allNotes())
        texts << n.content;
    texts.sort();
    QCOMPARE(texts, (QStringList{QStringLiteral("note 0"), QStringLiteral("note 1"), typed}));
    QTRY_COMPARE(listed(page).size(), 3);
}

QTEST_MAIN(TestDiaryChanges)
#include "tst_diarychanges.moc"
