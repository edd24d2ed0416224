// The window on the desktop: Qt's own texts (buttons, the text fields' menu) speak the system's language
// or Chinese, and a second start on a diary brings the running window to the front instead of opening
// the diary twice. The window runs as the real `orvalen` binary in a child process (offscreen); it logs
// each request it gets in the category "orvalen.window", which these tests turn on.
#include "ProgramRun.h"
#include "desktop/QtTranslations.h"
#include "prefs/NoteHive.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A running window: the real binary on one data folder, its standard error collected as it comes.
class WindowProcess
{
public:
    WindowProcess(const QString &binary, const QProcessEnvironment &env, const QString &dataDir)
    {
        QProcessEnvironment environment = env;
        environment.insert(QStringLiteral("ORVALEN_READY_SIGNAL"), QStringLiteral("1"));
        m_process.setProcessEnvironment(environment);
        m_process.start(binary, {QStringLiteral("--data-dir"), dataDir});
    }
    ~WindowProcess()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

    // Waits until the window has written `text` `times` times to standard error, or has ended, or a
    // generous bound has passed; returns whether it did.
    bool waitForLog(const QString &text, int times = 1)
    {
        for (int round = 0; round < 120 && m_err.count(text) < times; ++round) {
            if (m_process.state() == QProcess::NotRunning)
                break;
            m_process.waitForReadyRead(1000);
            m_err += QString::fromUtf8(m_process.readAllStandardError());
        }
        return m_err.count(text) >= times;
    }
    QString log() const { return m_err; }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QString m_err;
};

} // namespace

class TestDesktop : public QObject
{
    Q_OBJECT

private:
    QString m_binary;
    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
    std::unique_ptr<WindowProcess> m_window;

    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString runtimeDir() const { return path(QStringLiteral("runtime")); }
    QString diary() const { return path(QStringLiteral("diary")); }

    // A start as a user makes it, with the window's log off (as it is by default).
    ProgramRun run(const QStringList &args)
    {
        QProcessEnvironment quiet = m_env;
        quiet.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.info=false"));
        return runProgram(m_binary, args, quiet);
    }

    // The sockets the windows listen on.
    QStringList sockets() const
    {
        return QDir(runtimeDir()).entryList({QStringLiteral("orvalen-*")}, QDir::Files | QDir::System | QDir::Hidden);
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void qtTexts_followTheSystemOrChinese_data();
    void qtTexts_followTheSystemOrChinese();
    void window_onASystemWithoutLanguage_showsQtTextsInChinese();
    void secondStart_raisesTheRunningWindow_data();
    void secondStart_raisesTheRunningWindow();
    void besideTheWindow_commands_data();
    void besideTheWindow_commands();
    void anotherDiary_opensItsOwnWindow();
    void afterACrash_theNextWindowListensAgain();
    void diaryHeldByACommand_secondStartSaysSoInChinese();
};

void TestDesktop::initTestCase()
{
    m_binary = QFileInfo(QStringLiteral(ORVALEN_BINARY)).canonicalFilePath();
    QVERIFY2(QFileInfo(m_binary).isExecutable(), ORVALEN_BINARY " is not built");
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir().mkpath(runtimeDir()));
    QVERIFY(
        QFile::setPermissions(runtimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
    // The windows log the language of Qt's texts and each request of a second start.
    m_env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.info=false;orvalen.window.info=true"));
    m_env.remove(QStringLiteral("ORVALEN_DATA_DIR"));

    m_window = std::make_unique<WindowProcess>(m_binary, m_env, diary());
    QVERIFY2(m_window->waitForLog(QStringLiteral("ready")), qPrintable(m_window->log()));
}

void TestDesktop::cleanupTestCase()
{
    m_window.reset();
}

void TestDesktop::qtTexts_followTheSystemOrChinese_data()
{
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<QString>("copy");
    QTest::newRow("no language (C)") << u"C"_s << u"zh_CN"_s << u"取消"_s << u"复制"_s;
    QTest::newRow("English") << u"en_US"_s << u"zh_CN"_s << u"取消"_s << u"复制"_s;
    QTest::newRow("British English") << u"en_GB"_s << u"zh_CN"_s << u"取消"_s << u"复制"_s;
    QTest::newRow("Simplified Chinese") << u"zh_CN"_s << u"zh_CN"_s << u"取消"_s << u"复制"_s;
    QTest::newRow("Traditional Chinese") << u"zh_TW"_s << u"zh_TW"_s << u"取消"_s << u"複製"_s;
    QTest::newRow("German") << u"de_DE"_s << u"de_DE"_s << u"Abbrechen"_s << u"Kopieren"_s;
    QTest::newRow("a language Qt has no texts for") << u"sw_KE"_s << u"zh_CN"_s << u"取消"_s << u"复制"_s;
}

void TestDesktop::qtTexts_followTheSystemOrChinese()
{
    QFETCH(QString, system);
    QFETCH(QString, language);
    QFETCH(QString, cancel);
    QFETCH(QString, copy);
    QCOMPARE(QtTranslations::install(QLocale(system)), language);

    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), cancel);
    // The menu of a text field (the editor's right-click menu is this one).
    QLineEdit field;
    std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << action->text().remove(QLatin1Char('&'));
    QVERIFY2(std::any_of(texts.cbegin(), texts.cend(), [&](const QString &t) { return t.startsWith(copy); }),
             qPrintable(texts.join(QLatin1Char('|'))));
}

// The window of initTestCase runs in the "C" locale of the tests.
void TestDesktop::window_onASystemWithoutLanguage_showsQtTextsInChinese()
{
    QVERIFY2(m_window->log().contains(QStringLiteral("Qt's texts in zh_CN")), qPrintable(m_window->log()));
}

void TestDesktop::secondStart_raisesTheRunningWindow_data()
{
    QTest::addColumn<QString>("spelling");
    QTest::newRow("the same folder") << diary();
    QTest::newRow("with a trailing slash") << diary() + QStringLiteral("/");
    QTest::newRow("through . and ..") << path(QStringLiteral("./runtime/../diary"));
    QTest::newRow("through a symbolic link") << path(QStringLiteral("link-to-diary"));
}

void TestDesktop::secondStart_raisesTheRunningWindow()
{
    QFETCH(QString, spelling);
    QFile::link(diary(), path(QStringLiteral("link-to-diary")));
    const int before = m_window->log().count(QStringLiteral("raise received"));

    const ProgramRun second = run({QStringLiteral("--data-dir"), spelling});
    QCOMPARE(second.code, 0);
    QVERIFY2(second.err.isEmpty(), qPrintable(second.err)); // quietly: no lock message, no warning
    QVERIFY2(m_window->waitForLog(QStringLiteral("raise received"), before + 1), qPrintable(m_window->log()));
    QCOMPARE(m_window->process().state(), QProcess::Running);

    // One socket, in the user's own runtime folder, that only its owner may use.
    const QStringList names = sockets();
    QCOMPARE(names.size(), 1);
    const QFileDevice::Permissions others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    QVERIFY(!(QFileInfo(QDir(runtimeDir()).filePath(names.first())).permissions() & others));
}

void TestDesktop::besideTheWindow_commands_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("works");
    const QString dump = path(QStringLiteral("one.json"));
    QTest::newRow("restore is refused") << QStringList{QStringLiteral("restore"), dump} << false;
    QTest::newRow("restore --yes is refused")
        << QStringList{QStringLiteral("restore"), QStringLiteral("--yes"), dump} << false;
    QTest::newRow("webdav login is refused") << QStringList{QStringLiteral("webdav"), QStringLiteral("login"),
                                                            QStringLiteral("http://127.0.0.1:9/"), QStringLiteral("u")}
                                             << false;
    QTest::newRow("info works") << QStringList{QStringLiteral("info")} << true;
    QTest::newRow("list works") << QStringList{QStringLiteral("list")} << true;
    QTest::newRow("search works") << QStringList{QStringLiteral("search"), QStringLiteral("x")} << true;
    QTest::newRow("stats works") << QStringList{QStringLiteral("stats")} << true;
    QTest::newRow("backup works") << QStringList{QStringLiteral("backup"), path(QStringLiteral("out"))} << true;
}

void TestDesktop::besideTheWindow_commands()
{
    QFETCH(QStringList, args);
    QFETCH(bool, works);
    QFile dump(path(QStringLiteral("one.json")));
    QVERIFY(dump.open(QIODevice::WriteOnly));
    dump.write(R"({"tables":[{"name":"note","data":[{"id":5,"title":"t","content":"c","categoryId":-1,"weather":1,)"
               R"("location":"","isRemove":0,"time":5,"mood":"M","contentType":2}]}]})");
    dump.close();
    QVERIFY(QDir().mkpath(path(QStringLiteral("out"))));

    QProcessEnvironment env = m_env;
    env.insert(QStringLiteral("ORVALEN_WEBDAV_PASSWORD"), QStringLiteral("p"));
    const ProgramRun r = runProgram(m_binary, QStringList{QStringLiteral("--data-dir"), diary()} + args, env);
    QVERIFY2((r.code == 0) == works, qPrintable(r.err));
    if (!works)
        QVERIFY2(r.code == 1 && r.err.contains(QStringLiteral("日记正在 Orvalen 窗口中打开")) &&
                     r.err.contains(QStringLiteral("请先关闭窗口再运行此命令")),
                 qPrintable(r.err));
    QVERIFY2(!r.err.contains(QStringLiteral("Cannot lock")), qPrintable(r.err));
    QCOMPARE(m_window->process().state(), QProcess::Running);
}

void TestDesktop::anotherDiary_opensItsOwnWindow()
{
    const int before = m_window->log().count(QStringLiteral("raise received"));
    WindowProcess other(m_binary, m_env, path(QStringLiteral("other-diary")));
    QVERIFY2(other.waitForLog(QStringLiteral("ready")), qPrintable(other.log()));
    QCOMPARE(sockets().size(), 2);
    // Each window answers for its own diary only.
    QCOMPARE(run({QStringLiteral("--data-dir"), path(QStringLiteral("other-diary"))}).code, 0);
    QVERIFY2(other.waitForLog(QStringLiteral("raise received")), qPrintable(other.log()));
    QCOMPARE(m_window->log().count(QStringLiteral("raise received")), before);
}

void TestDesktop::afterACrash_theNextWindowListensAgain()
{
    const QString crashing = path(QStringLiteral("crashing"));
    const QStringList before = sockets();
    {
        WindowProcess first(m_binary, m_env, crashing);
        QVERIFY2(first.waitForLog(QStringLiteral("ready")), qPrintable(first.log()));
        first.process().kill(); // SIGKILL: nothing is cleaned up
        QVERIFY(first.process().waitForFinished());
    }
    QCOMPARE(sockets().size(), before.size() + 1); // the dead window's socket is left behind

    WindowProcess next(m_binary, m_env, crashing);
    QVERIFY2(next.waitForLog(QStringLiteral("ready")), qPrintable(next.log()));
    const ProgramRun third = run({QStringLiteral("--data-dir"), crashing});
    QCOMPARE(third.code, 0);
    QVERIFY2(third.err.isEmpty(), qPrintable(third.err));
    QVERIFY2(next.waitForLog(QStringLiteral("raise received")), qPrintable(next.log()));
}

// A command that writes (a restore) holds the diary, so no window answers: the start says in Chinese
// that the diary is in use, shows nothing and exits non-zero.
void TestDesktop::diaryHeldByACommand_secondStartSaysSoInChinese()
{
    const QString held = path(QStringLiteral("held"));
    QCOMPARE(run({QStringLiteral("--data-dir"), held, QStringLiteral("info")}).code, 0);
    NoteHive command;
    command.init(held + QStringLiteral("/documents"));
    command.open();
    const ProgramRun start = run({QStringLiteral("--data-dir"), held});
    QVERIFY(start.code != 0);
    QVERIFY2(start.err.contains(QStringLiteral("这本日记正被另一个 Orvalen 窗口或命令使用")), qPrintable(start.err));
    QVERIFY2(!start.err.contains(QStringLiteral("Cannot lock")), qPrintable(start.err));
}

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
