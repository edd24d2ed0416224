// The weather of new notes filled in from the weather service: the default place, a place set in
// the editor, the user's own choice winning over an answer on its way, old notes left alone,
// answers that change nothing, and the settings card of the default place.
#include "AppInstanceFixture.h"
#include "LocalHttpServer.h"
#include "editor/MarkdownEditorWrapWidget.h"
#include "editor/NoteEditorTopRow.h"
#include "editor/NoteWeatherFill.h"
#include "model/SearchInfo.h"
#include "notes/NoteListWidget.h"
#include "notes/TimelineWidget.h"
#include "prefs/NoteHive.h"
#include "settings/WeatherPlaceCard.h"
#include "store/AppDB.h"
#include "weather/WeatherClient.h"
#include "weather/WeatherSettings.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

const QString kPlacePath = QStringLiteral("/current?place=%E6%9D%AD%E5%B7%9E"); // 杭州

// Looks through every note the fixture has stored and returns the one with this id, or nullopt if
// there is none. The tests check the stored row this way rather than the editor's own copy, so
// they see what was actually written.
std::optional<Note> rowOf(AppInstanceFixture &store, int64_t id)
{
    for (const Note &n : store.allNotes()) {
        if (n.id == id)
            return n;
    }
    return std::nullopt;
}

} // namespace

// Each test slot runs with a fresh store, a local HTTP server and, once addNote is called, a
// timeline, all built in init or addNote and torn down in cleanup.
class TestWeatherFill : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Builds the store first and then the server, because the weather client is pointed at the
    // server's URL. The fill state is reset and the timeout is kept at two seconds, well inside
    // the ten-second waits the tests use.
    void init();
    void cleanup();
    void newNote_data();
    void newNote();
    void placeSetInEditor_fillsOncePerPlace();
    void userChoiceWinsOverAnswerOnItsWay();
    void oldNotesAreLeftAlone();
    void settingsCardStoresDefaultPlace();

private:
    // Adds a note through the all-notes list's add action; answers its editor.
    MarkdownEditorWrapWidget *addNote();
    // Waits until the database worker has no pending jobs, then runs the event loop once so that
    // any queued signals or saves are delivered before a check.
    void settled();

    std::unique_ptr<AppInstanceFixture> m_store;
    std::unique_ptr<LocalHttpServer> m_server;
    // Holds the timeline that addNote builds. The editor pointer that addNote returns belongs to
    // it, so a second call to addNote destroys the earlier editor.
    std::unique_ptr<TimelineWidget> m_timeline;
};

void TestWeatherFill::init()
{
    m_store = std::make_unique<AppInstanceFixture>();
    m_server = std::make_unique<LocalHttpServer>();
    m_store->ui().weather.reset();
    m_store->ui().weather.client().setServiceUrl(m_server->url(QStringLiteral("/")));
    m_store->ui().weather.client().setTimeoutMs(2000);
}

// The timeline goes first, and its deferred deletions are flushed. Then settled lets any writes
// the widgets queued finish while the server and store still exist.
void TestWeatherFill::cleanup()
{
    m_timeline.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settled();
    m_server.reset();
    m_store.reset();
}

void TestWeatherFill::settled()
{
    QTRY_COMPARE(m_store->db().worker().pending(), 0);
    QCoreApplication::processEvents();
}

// Opens a timeline titled as the all-notes list and shows it at a fixed size, then fires the
// list's Add action with an empty search. The timeline's editor then holds the new note.
MarkdownEditorWrapWidget *TestWeatherFill::addNote()
{
    NoteListWrap wrap;
    wrap.titleInfo.title = QStringLiteral("全部日记");
    wrap.titleInfo.type = NoteTitleInfo::All;
    m_timeline = std::make_unique<TimelineWidget>(m_store->ui(), wrap);
    m_timeline->resize(1000, 700);
    m_timeline->show();
    m_timeline->noteList()->actionCallback(SearchInfo{}, NoteActionId::Add);
    return m_timeline->editor();
}

// Each row gives the default place, whether a service URL is set, and the body the server answers
// with. It then gives the expected request count and the expected stored weather and level. For
// example, a default place with a working service makes one request, and code 63 is stored as
// weather 4 and level 1. Every other row expects the note to keep weather 1 and level 0.
void TestWeatherFill::newNote_data()
{
    QTest::addColumn<QString>("defaultPlace");
    QTest::addColumn<bool>("service");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("weather");
    QTest::addColumn<int>("level");
    QTest::newRow("default place, moderate rain")
        << "杭州" << true << QByteArray(R"({"weather_code": 63})") << 1 << 4 << 1;
    QTest::newRow("no default place asks nothing")
        << "" << true << QByteArray(R"({"weather_code": 63})") << 0 << 1 << 0;
    QTest::newRow("no service asks nothing") << "杭州" << false << QByteArray(R"({"weather_code": 63})") << 0 << 1 << 0;
    QTest::newRow("unknown code changes nothing")
        << "杭州" << true << QByteArray(R"({"weather_code": 42})") << 1 << 1 << 0;
    QTest::newRow("bad JSON changes nothing") << "杭州" << true << QByteArray("rain!") << 1 << 1 << 0;
}

void TestWeatherFill::newNote()
{
    QFETCH(QString, defaultPlace);
    QFETCH(bool, service);
    QFETCH(QByteArray, body);
    QFETCH(int, requests);
    QFETCH(int, weather);
    QFETCH(int, level);
    // The default place must be stored before the note is added, because the new note takes it as
    // its location at creation.
    WeatherSettings::putDefaultPlace(m_store->hive(), defaultPlace);
    m_server->serve(kPlacePath, body, "application/json");
    // An empty service URL stands for no service, so the request count stays at zero.
    if (!service)
        m_store->ui().weather.client().setServiceUrl(QString());
    // The spy is attached before the note is added, so an answer that arrives quickly is not
    // missed.
    QSignalSpy answered(&m_store->ui().weather, &NoteWeatherFill::answered);

    MarkdownEditorWrapWidget *editor = addNote();
    QVERIFY(editor);
    const int64_t id = editor->noteId();
    QCOMPARE(editor->note().location, defaultPlace);
    // The test waits only when a request is expected. If none is made, the wait would run out its
    // ten seconds and fail.
    if (requests > 0)
        QVERIFY(answered.wait(10000));
    settled();
    QCOMPARE(m_server->requestCount(), requests);
    const std::optional<Note> row = rowOf(*m_store, id);
    QVERIFY(row);
    QCOMPARE(row->location, defaultPlace);
    QCOMPARE(row->weather, weather);
    QCOMPARE(row->weatherLevel, level);
    // The editor's in-memory note must show the same weather as the stored row.
    QCOMPARE(editor->note().weather, weather);
    // Nothing interrupts the user.
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(!(qobject_cast<QDialog *>(w) && w->isVisible()), "a dialog was shown");
}

void TestWeatherFill::placeSetInEditor_fillsOncePerPlace()
{
    // With this body, the test expects weather 5 and level 2 to be stored.
    m_server->serve(kPlacePath, R"({"weather_code": 75})", "application/json");
    QSignalSpy answered(&m_store->ui().weather, &NoteWeatherFill::answered);
    MarkdownEditorWrapWidget *editor = addNote();
    const int64_t id = editor->noteId();
    QCOMPARE(editor->note().location, QString());
    // The new note has no default place, so setting a place here is what starts the look-up.
    editor->setLocation(QStringLiteral("杭州"));
    QVERIFY(answered.wait(10000));
    settled();
    QCOMPARE(rowOf(*m_store, id)->weather, 5);
    QCOMPARE(rowOf(*m_store, id)->weatherLevel, 2);
    QCOMPARE(rowOf(*m_store, id)->location, QStringLiteral("杭州"));
    // The same place again asks nothing.
    editor->setLocation(QStringLiteral("杭州"));
    settled();
    QCOMPARE(m_server->requestCount(), 1);
}

void TestWeatherFill::userChoiceWinsOverAnswerOnItsWay()
{
    WeatherSettings::putDefaultPlace(m_store->hive(), QStringLiteral("杭州"));
    m_server->serve(kPlacePath, R"({"weather_code": 95})", "application/json");
    QSignalSpy answered(&m_store->ui().weather, &NoteWeatherFill::answered);
    MarkdownEditorWrapWidget *editor = addNote();
    const int64_t id = editor->noteId();
    // The look-up is on its way; the user picks snow (the fifth cell) before it comes back.
    QCOMPARE(answered.count(), 0);
    // The dialog is opened while the request is still on its way, so the user's pick lands before
    // the answer.
    QDialog *dialog = editor->topRow()->openWeatherDialog();
    QVERIFY(dialog);
    dialog->findChild<QToolButton *>(QStringLiteral("gridCell4"))->click();
    // The answer still arrives and emits the signal, but the stored weather stays the user's 5
    // with level 0, not the value from code 95.
    QVERIFY(answered.wait(10000));
    settled();
    QCOMPARE(m_server->requestCount(), 1);
    QCOMPARE(rowOf(*m_store, id)->weather, 5);
    QCOMPARE(rowOf(*m_store, id)->weatherLevel, 0);
    // A new place does not bring the automatic weather back either.
    editor->setLocation(QStringLiteral("上海"));
    settled();
    QCOMPARE(m_server->requestCount(), 1);
    QCOMPARE(editor->note().weather, 5);
}

void TestWeatherFill::oldNotesAreLeftAlone()
{
    m_server->serve(kPlacePath, R"({"weather_code": 63})", "application/json");
    // A note stored before this run.
    const Note old = m_store->addNote(QStringLiteral("旧日记"), 5);
    // This editor is built on the stack from the stored note rather than through the Add action,
    // so the note counts as old and setting its place asks nothing.
    MarkdownEditorWrapWidget editor(m_store->ui(), old);
    editor.setLocation(QStringLiteral("杭州"));
    settled();
    QCOMPARE(m_server->requestCount(), 0);
    QCOMPARE(rowOf(*m_store, old.id)->weather, old.weather);

    // A new note moved to another day keeps its weather too: the service knows only today's.
    MarkdownEditorWrapWidget *fresh = addNote();
    // The date change is settled before the place is set, so the note is already on an earlier day
    // when setLocation runs.
    fresh->changeDate(QDate::currentDate().addDays(-3));
    settled();
    fresh->setLocation(QStringLiteral("杭州"));
    settled();
    QCOMPARE(m_server->requestCount(), 0);
}

void TestWeatherFill::settingsCardStoresDefaultPlace()
{
    WeatherSettings::putDefaultPlace(m_store->hive(), QStringLiteral("广州"));
    // An empty weather URL in the environment makes the card report that no service is configured.
    // The variable is unset again at the end of the test.
    qputenv("ORVALEN_WEATHER_URL", "");
    WeatherPlaceCard card(m_store->hive());
    card.show();
    QCOMPARE(card.placeField()->text(), QStringLiteral("广州"));
    QVERIFY(card.statusLabel()->text().contains(QStringLiteral("未配置天气服务")));
    card.placeField()->clear();
    // The saved value is trimmed, so "  成都  " is stored and shown as "成都".
    card.placeField()->insert(QStringLiteral("  成都  "));
    QTest::mouseClick(card.saveButton(), Qt::LeftButton);
    QCOMPARE(WeatherSettings::defaultPlace(m_store->hive()), QStringLiteral("成都"));
    QCOMPARE(card.placeField()->text(), QStringLiteral("成都"));
    QCOMPARE(card.statusLabel()->text(), QStringLiteral("已保存"));
    card.placeField()->clear();
    // Pressing Return on an empty field also saves, and saving nothing clears the default place.
    QTest::keyClick(card.placeField(), Qt::Key_Return);
    QCOMPARE(WeatherSettings::defaultPlace(m_store->hive()), QString());
    QCOMPARE(card.statusLabel()->text(), QStringLiteral("已清除默认地址"));
    qunsetenv("ORVALEN_WEATHER_URL");
}

QTEST_MAIN(TestWeatherFill)
#include "tst_weatherfill.moc"
