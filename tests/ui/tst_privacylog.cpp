// What a day of use writes to standard output and error: never the diary's words, the account's
// nickname or a password. The test runs the real window in a second copy of this program, with the
// logging rules a desktop session has (none), and reads everything that copy printed.
#include "AppInstanceFixture.h"
#include "LocalHttpServer.h"
#include "app/AppContext.h"

#include "TestContext.h"
#include "account/CommonDialogUtil.h"
#include "account/UrlLauncher.h"
#include "backup/BackupJobRunner.h"
#include "cloud/CloudItemRouteWidget.h"
#include "cloud/CloudLocalItemWidget.h"
#include "cloud/CloudWidget.h"
#include "controls/ConfirmDialogUtil.h"
#include "editor/MarkdownEditorWrapWidget.h"
#include "model/Json.h"
#include "model/SearchInfo.h"
#include "notes/NoteListModel.h"
#include "notes/NoteListWidget.h"
#include "notes/TimelineWidget.h"
#include "prefs/NoteHive.h"
#include "service/EncryptUtil.h"
#include "shell/HomeLeftPanel.h"
#include "shell/HomePage.h"
#include "shell/MainWindow.h"
#include "shell/PageTable.h"
#include "state/SettingProvider.h"
#include "state/UserProvider.h"
#include "store/AppDB.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// Words that exist nowhere but in this test's diary and account.
const QString kTitleWord = QStringLiteral("Marmotvale");
const QString kTextWord = QStringLiteral("Quokkazebra");
const QString kNickname = QStringLiteral("Wombatnick");
const QString kDavPassword = QStringLiteral("Platypus-secret-77");
const QString kDavUser = QStringLiteral("lorikeetuser");

const QString kCheckPrefix = QStringLiteral("/api/wechat/check/");
const QString kConfigPath = QStringLiteral("/api/cloudControllerV2/getCloudConfig");

QByteArray jsonBytes(const Json &json)
{
    return QByteArray::fromStdString(json.dump());
}

} // namespace

// The day of use, run in the second copy.
class WindowDay : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writeChooseSearchSignInBackUpAndRestore();
};

void WindowDay::writeChooseSearchSignInBackUpAndRestore()
{
    AppInstanceFixture store;
    LocalHttpServer server;
    qputenv("ORVALEN_SERVICE_URL", server.url(QStringLiteral("/api/")).toUtf8());
    qputenv("ORVALEN_SERVICE_SIGN", "0123456789abcdef0123456789abcdef");
    qputenv("ORVALEN_WECHAT_APP_ID", "wx-test");
    qputenv("ORVALEN_WECHAT_QR_URL", "https://qr.example/connect/qrconnect");
    store.addNote(QStringLiteral("较早的一篇"), 60, QStringLiteral("昨天的事"));

    // The service answers the sign-in check with an account, and the cloud configuration with a
    // WebDAV account whose password is scrambled as the service does it.
    const QString scrambled = QString::fromLatin1(EncryptUtil::xorCode(kDavPassword, kDavUser).toUtf8().toBase64());
    server.reply(
        kConfigPath,
        {LocalHttpServer::json(jsonBytes(Json{
            {"status", 200},
            {"data",
             {{"url", "https://dav.example/dav/"}, {"account", toStd(kDavUser)}, {"password", toStd(scrambled)}}}}))});
    const QByteArray account = jsonBytes(Json{{"status", 200},
                                              {"data",
                                               {{"avatarUrl", "https://img.example/a.png"},
                                                {"userId", 77},
                                                {"unionId", "union-77"},
                                                {"registerTime", 1700000000000},
                                                {"nickname", toStd(kNickname)},
                                                {"wxOpenId", "open-77"}}}});
    UrlLauncher::setHandler([&server, account](const QUrl &url) {
        const QString text = url.toString();
        const qsizetype at = text.indexOf(QStringLiteral("wechat/login/"));
        if (at >= 0)
            server.reply(kCheckPrefix + text.mid(at + 13).section(QLatin1Char('&'), 0, 0),
                         {LocalHttpServer::json(account)});
        return true;
    });

    SettingProvider settings(store.hive());
    UserProvider user(store.hive());
    MainWindow window(store.ui(), &settings, &user);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    HomePage *home = window.homePage();
    QTRY_VERIFY(home->isFirstLoadDone() && home->isStyleLoaded());

    // Write a new note.
    auto *timeline = qobject_cast<TimelineWidget *>(home->currentPage());
    QVERIFY(timeline);
    NoteListWidget *list = timeline->noteList();
    const int before = list->model()->rowCount();
    list->actionCallback(SearchInfo{}, NoteActionId::Add);
    QTRY_COMPARE(list->model()->rowCount(), before + 1);
    MarkdownEditorWrapWidget *editor = timeline->editor();
    QTest::keyClicks(editor->titleField(), kTitleWord);
    QPlainTextEdit *content = editor->contentField();
    content->setFocus();
    QTest::keyClicks(content, QStringLiteral("Today I saw a ") + kTextWord + QStringLiteral(" by the lake."));
    QTRY_COMPARE(store.db().worker().pending(), 0);

    // Choose the other card and come back.
    list->selectNote(1);
    QTRY_COMPARE(list->selectedIndex(), 1);
    list->selectNote(0);
    QTRY_COMPARE(list->selectedIndex(), 0);
    QTRY_VERIFY(editor->contentField()->toPlainText().contains(kTextWord));

    // Search for the word, then leave the search.
    list->actionCallback(SearchInfo{}, NoteActionId::OpenSearch);
    list->actionCallback(SearchInfo{kTextWord, std::nullopt, std::nullopt, {}}, NoteActionId::Search);
    QTRY_COMPARE(list->model()->rowCount(), 1);
    list->actionCallback(SearchInfo{}, NoteActionId::CancelSearch);
    QTRY_COMPARE(list->model()->rowCount(), before + 1);

    // Sign in through the service.
    CommonDialogUtil::setNextChoice(QStringLiteral("wechat"));
    QTest::mouseClick(home->panel()->accountControl(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(user.getUser().has_value(), 15000);
    QTRY_VERIFY(store.hive().getWebDav().has_value());
    QCOMPARE(store.hive().getWebDav()->password, kDavPassword);

    // Back up into a folder and restore the archive.
    window.showPage(PageId::Cloud);
    auto *cloud = qobject_cast<CloudWidget *>(home->currentPage());
    QVERIFY(cloud);
    auto *local = qobject_cast<CloudLocalItemWidget *>(cloud->cells().at(0)->card());
    QVERIFY(local);
    const QString out = store.dir().filePath(QStringLiteral("archives"));
    QVERIFY(QDir().mkpath(out));
    CloudLocalItemWidget::setNextFolder(out);
    local->backupButton()->click();
    QTRY_VERIFY(store.app().jobs().isRunning() || !QDir(out).entryList(QDir::Files).isEmpty());
    QTRY_VERIFY(!store.app().jobs().isRunning());
    const QStringList archives = QDir(out).entryList(QDir::Files);
    QCOMPARE(archives.size(), 1);
    // A note written after the backup goes with the restore.
    store.addNote(QStringLiteral("备份之后"), 1);
    const auto titles = [&store] {
        QStringList out;
        for (const Note &note : store.allNotes())
            out << note.title;
        return out;
    };
    ConfirmDialogUtil::setNextAnswer(true);
    CloudLocalItemWidget::setNextFile(QDir(out).filePath(archives.first()));
    local->restoreButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!titles().contains(QStringLiteral("备份之后")), 30000);
    QTRY_VERIFY(!store.app().jobs().isRunning());
    QVERIFY(titles().contains(kTitleWord));

    window.close();
    UrlLauncher::setHandler({});
}

class TestPrivacyLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dayOfUse_printsNoDiaryWordAccountOrPassword();
};

void TestPrivacyLog::dayOfUse_printsNoDiaryWordAccountOrPassword()
{
    QProcess day;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_LOGGING_RULES")); // a desktop session sets none
    day.setProcessEnvironment(env);
    day.setProcessChannelMode(QProcess::SeparateChannels);
    day.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--day-of-use")});
    QVERIFY(day.waitForStarted());
    QVERIFY(day.waitForFinished(240000));
    const QString out = QString::fromUtf8(day.readAllStandardOutput());
    const QString err = QString::fromUtf8(day.readAllStandardError());
    QVERIFY2(day.exitStatus() == QProcess::NormalExit && day.exitCode() == 0, qPrintable(out + err));
    // The second copy did log (its test framework shows the lines on standard output): its backup's
    // stages are named.
    QVERIFY2((out + err).contains(QStringLiteral("BackupInterceptor")), qPrintable(out + err));
    for (const QString &secret : {kTitleWord, kTextWord, kNickname, kDavPassword, kDavUser}) {
        QVERIFY2(!out.contains(secret), qPrintable(secret + QStringLiteral(" on standard output")));
        QVERIFY2(!err.contains(secret), qPrintable(secret + QStringLiteral(" on standard error:\n") + err));
    }
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--day-of-use") {
        WindowDay day;
        char *args[] = {argv[0]};
        return QTest::qExec(&day, 1, args);
    }
    TestPrivacyLog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_privacylog.moc"
