// NoteHive: defaults, settings, device id, account records, the WebDAV password at
// rest, wrong kinds, the lock between two stores and between two processes.
#include "BoxFrameBytes.h"
#include "ChildProcess.h"
#include "DiaryFiles.h"
#include "app/AppContext.h"
#include "app/CoreStartup.h"
#include "base/Errors.h"
#include "model/UserInfo.h"
#include "model/WebDavInfo.h"
#include "paths/AppPath.h"
#include "prefs/Box.h"
#include "prefs/NoteHive.h"
#include "prefs/PasswordProtector.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <QtEndian>

#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

using namespace BoxFrameBytes;
using namespace DiaryFiles;

namespace {

// A WebDAV record whose password mixes symbols and a non-ASCII letter, so the tests can search the
// files on disk for its UTF-8 bytes, and for its first eight characters, and be sure no copy of it
// is stored in plain text.
WebDavInfo sampleWebDav()
{
    WebDavInfo w;
    w.url = QStringLiteral("https://dav.example/dav/");
    w.username = QStringLiteral("writer@example.org");
    w.password = QStringLiteral("Zq7#unguessable-Päss");
    return w;
}

// Every field is set away from its default, and registerTime is larger than 32 bits can hold, so a
// round trip that dropped, swapped or narrowed a field would fail the comparison.
UserInfo sampleUser()
{
    UserInfo u;
    u.avatarUrl = QStringLiteral("https://a.example/p.png");
    u.userId = 42;
    u.unionId = QStringLiteral("u-1");
    u.registerTime = 1700000000123;
    u.nickname = QStringLiteral("Nick");
    u.wxOpenId = QStringLiteral("wx-9");
    return u;
}

// Collects console lines while alive.
class MessageCapture final
{
public:
    // Clears what an earlier capture left, then installs a handler that keeps every message
    // whatever its type. The handler cannot capture anything because qInstallMessageHandler takes
    // a plain function pointer, which is why the lines live in a static list.
    MessageCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &msg) { s_lines.append(msg); });
    }
    // Puts the earlier handler back. The lines stay readable after this, because they are static;
    // the key-file test reads them once its capture has ended.
    ~MessageCapture() { qInstallMessageHandler(m_previous); }
    static QStringList lines() { return s_lines; }

private:
    // One list shared by every capture: a new capture clears it, so only one capture should be
    // alive at a time.
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

} // namespace

// Each test function gets a fresh temporary folder. The hive's folder is a "documents" subfolder
// that init() does not create: a writable open has to make it, and a read-only open must leave it
// missing.
class TestNoteHive : public QObject
{
    Q_OBJECT

private:
    // Made in init() and deleted in cleanup(), so every test function starts empty and leaves
    // nothing behind.
    QTemporaryDir *m_tmp = nullptr;
    QString m_dir;

    QString file(const QString &name) const { return QDir(m_dir).filePath(name); }
    // init() must come before open(): open() without it throws NotInitializedError. The unique_ptr
    // lets a test close the store and release its locks by ending a scope, then open a second one
    // on the same folder.
    std::unique_ptr<NoteHive> openHive() const
    {
        auto hive = std::make_unique<NoteHive>();
        hive->init(m_dir);
        hive->open();
        return hive;
    }

private slots:
    void init()
    {
        m_tmp = new QTemporaryDir;
        QVERIFY(m_tmp->isValid());
        m_dir = QDir(m_tmp->path()).filePath(QStringLiteral("documents"));
    }
    void cleanup()
    {
        // Deleting the QTemporaryDir removes the folder together with the boxes, lock files and
        // key file the hive wrote there.
        delete m_tmp;
        m_tmp = nullptr;
    }

    // One diary, one application context: a second context opened on the same data folder in this
    // process is refused at its boxes, and the first keeps working.
    void secondContext_onTheSameDiary_isRefused()
    {
        // Both contexts resolve their diary under this root. It is cleared again at the end so
        // that later tests do not inherit it.
        AppPath::setDataRoot(m_tmp->path());
        AppContext first;
        first.open();
        AppContext second;
        try {
            second.open();
            QFAIL("a second context opened the same diary");
        } catch (const StartupError &e) {
            QVERIFY2(e.reason().contains(QStringLiteral("setting.lock")), qPrintable(e.reason()));
        }
        // The refusal leaves the first context working: it still writes and reads its setting.
        first.hive().putDayGoal(4);
        QCOMPARE(first.hive().getDayGoal(), 4);
        first.shutdown();
        AppPath::setDataRoot(QString());
    }

    void beforeOpen_operationsFail()
    {
        // Before init(), open() fails. After init() the store is still closed, and a getter fails
        // in the same way instead of reading a default.
        NoteHive hive;
        QVERIFY_THROWS_EXCEPTION(NotInitializedError, hive.open()); // no init()
        hive.init(m_dir);
        QVERIFY(!hive.isOpen());
        QVERIFY_THROWS_EXCEPTION(NotInitializedError, hive.getFirst());
    }

    // A fresh folder reads the default of every setting and has no user and no WebDAV record.
    // Opening creates the .box file and the .lock file of each of the three boxes, yet it writes
    // nothing into setting.box.
    void fresh_readsTheDefaults_andCreatesTheThreeBoxes()
    {
        auto hive = openHive();
        QVERIFY(hive->isOpen());
        QCOMPARE(hive->boxDir(), m_dir);
        QCOMPARE(hive->getFirst(), true);
        QCOMPARE(hive->getSettingExpand(), 0);
        QCOMPARE(hive->getDayGoal(), 5000);
        QVERIFY(!hive->getUser().has_value());
        QVERIFY(!hive->getWebDav().has_value());
        for (const char *name : {"setting", "user", "webdav"}) {
            QVERIFY2(QFileInfo::exists(file(QString::fromLatin1(name) + Box::boxExtension())), name);
            QVERIFY2(QFileInfo::exists(file(QString::fromLatin1(name) + QStringLiteral(".lock"))), name);
        }
        QCOMPARE(QFileInfo(file("setting.box")).size(), 0); // reading writes nothing
    }

    // The inner scope destroys the first store, which releases its locks, so the second store can
    // open the same folder and read what was written.
    void settings_surviveReopen()
    {
        {
            auto hive = openHive();
            hive->setFirst();
            hive->putSettingExpand(1);
            hive->putDayGoal(1200);
            QCOMPARE(hive->getFirst(), false);
            QCOMPARE(hive->getSettingExpand(), 1);
            QCOMPARE(hive->getDayGoal(), 1200);
        }
        auto hive = openHive();
        QCOMPARE(hive->getFirst(), false);
        QCOMPARE(hive->getSettingExpand(), 1);
        QCOMPARE(hive->getDayGoal(), 1200);
    }

    // close() releases the locks but keeps the folder given to init(), so the same object opens
    // again without another init() once the other store has closed.
    void close_releasesTheLocks_soTheSameStoreReopens()
    {
        NoteHive hive;
        hive.init(m_dir);
        hive.open();
        hive.putDayGoal(10);
        hive.close();
        QVERIFY(!hive.isOpen());
        auto other = openHive(); // another store takes the boxes
        QCOMPARE(other->getDayGoal(), 10);
        other->close();
        hive.open();
        QCOMPARE(hive.getDayGoal(), 10);
    }

    // The device id is made lazily on the first call: setting.box goes from empty to non-empty. 36
    // characters is the hyphenated UUID text; Random and DCE mean version 4 with the standard
    // variant. The second call finds the stored id, so the file does not grow.
    void deviceId_isAVersion4Uuid_createdOnceAndKept()
    {
        QString id;
        {
            auto hive = openHive();
            QCOMPARE(QFileInfo(file("setting.box")).size(), 0);
            id = hive->getDeviceId();
            const qint64 afterFirst = QFileInfo(file("setting.box")).size();
            QVERIFY(afterFirst > 0); // the first call writes it
            QCOMPARE(id.size(), 36);
            const QUuid uuid(id);
            QVERIFY(!uuid.isNull());
            QCOMPARE(uuid.version(), QUuid::Random);
            QCOMPARE(uuid.variant(), QUuid::DCE);
            QCOMPARE(hive->getDeviceId(), id);
            QCOMPARE(QFileInfo(file("setting.box")).size(), afterFirst); // the second does not
        }
        auto hive = openHive();
        QCOMPARE(hive->getDeviceId(), id);
    }

    // Signing out with nullopt keeps the key and stores a null value under it, so a later open
    // still reads "no user".
    void user_roundTrips_andNullSignsOut()
    {
        {
            auto hive = openHive();
            hive->putUser(sampleUser());
            QCOMPARE(hive->getUser(), std::optional<UserInfo>(sampleUser()));
        }
        {
            auto hive = openHive();
            QCOMPARE(hive->getUser(), std::optional<UserInfo>(sampleUser()));
            hive->putUser(std::nullopt);
            QVERIFY(!hive->getUser().has_value());
            const auto stored = hive->getUserBox().get("user_info");
            QVERIFY(stored.has_value() && stored->isNull()); // null is stored, not a deletion
        }
        auto hive = openHive();
        QVERIFY(!hive->getUser().has_value());
        QVERIFY(readFile(file("user.box"))
                    .endsWith(frame(textKey("user_info"), QByteArray(1, '\0')))); // the last frame holds null
    }

    // Each key is given a value of a kind its getter does not accept (a text, an integer, a
    // number, a text instead of a user record, a user record instead of a WebDAV record), and each
    // getter throws TypeError instead of converting.
    void wrongKind_makesTheReadingOperationThrow()
    {
        auto hive = openHive();
        hive->getSettingBox().put("expand", BoxValue::text("wide"));
        hive->getSettingBox().put("first", BoxValue::integer(0));
        hive->getSettingBox().put("day_goal", BoxValue::number(5000.0));
        hive->getUserBox().put("user_info", BoxValue::text("someone"));
        hive->getUserBox().put("webdav", BoxValue::record(sampleUser()));
        QVERIFY_THROWS_EXCEPTION(TypeError, hive->getSettingExpand());
        QVERIFY_THROWS_EXCEPTION(TypeError, hive->getFirst());
        QVERIFY_THROWS_EXCEPTION(TypeError, hive->getDayGoal());
        QVERIFY_THROWS_EXCEPTION(TypeError, hive->getUser());
        QVERIFY_THROWS_EXCEPTION(TypeError, hive->getWebDav());
    }

    // In the same run the getter returns exactly the record that was put, lastLoginTime included.
    // After a reopen every other field comes back but lastLoginTime reads -1, so its value is not
    // restored from the file.
    void webdav_keepsLastLoginTimeInThisRun_andReadsMinusOneAfterReopen()
    {
        WebDavInfo info = sampleWebDav();
        info.lastLoginTime = 1700000000000;
        {
            auto hive = openHive();
            hive->putWebDav(info);
            QCOMPARE(hive->getWebDav(), std::optional<WebDavInfo>(info)); // the object that was put
        }
        auto hive = openHive();
        const auto back = hive->getWebDav();
        QVERIFY(back.has_value());
        QCOMPARE(back->url, info.url);
        QCOMPARE(back->username, info.username);
        QCOMPARE(back->password, info.password);
        QCOMPARE(back->lastLoginTime, -1);
    }

    // The record is put twice so that two sealed frames are checked. Neither the whole password
    // nor its first eight characters may appear, while the url, the username and the protector's
    // marker must.
    void webdav_passwordIsNotInTheBoxFile()
    {
        const WebDavInfo info = sampleWebDav();
        {
            auto hive = openHive();
            hive->putWebDav(info);
            hive->putWebDav(info); // a second frame with a fresh nonce
        }
        const QByteArray bytes = readFile(file("user.box"));
        QVERIFY(!bytes.isEmpty());
        QVERIFY(!bytes.contains(info.password.toUtf8()));
        QVERIFY(!bytes.contains(info.password.left(8).toUtf8()));
        QVERIFY(bytes.contains(info.url.toUtf8())); // url and username stay readable texts
        QVERIFY(bytes.contains(info.username.toUtf8()));
        QVERIFY(bytes.contains(PasswordProtector::marker().toUtf8()));
        // The record is type 34 with three text values.
        QVERIFY(bytes.contains(textKey("webdav") + char(34) + textValue(info.url.toUtf8()) +
                               textValue(info.username.toUtf8()) + char(4)));
        const QString keyFile = file(PasswordProtector::keyFileName());
        QVERIFY(QFileInfo::exists(keyFile));
        QCOMPARE(QFileInfo(keyFile).size(), 32);
        // Qt also reports ReadUser and WriteUser for a file the current user owns. Masking those
        // out leaves exactly the owner's read and write bits, so any group or other permission
        // would fail.
        QCOMPARE(QFileInfo(keyFile).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                 QFileDevice::Permissions(QFile::ReadOwner | QFile::WriteOwner));
        // Every file in the folder is scanned, the key file and the lock files included.
        for (const QString &name : QDir(m_dir).entryList(QDir::Files))
            QVERIFY2(!readFile(file(name)).contains(info.password.toUtf8()), qPrintable(name));
    }

    void webdav_plainTextPasswordWrittenByHand_isRead()
    {
        // The folder has to exist before the box is written by hand, since no store has opened it
        // yet.
        QDir().mkpath(m_dir);
        QFile f(file("user.box"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(frame(textKey("webdav"), QByteArray(1, char(34)) + textValue("https://dav.example/") + textValue("me") +
                                             textValue("plain-old-secret")));
        f.close();
        auto hive = openHive();
        const auto back = hive->getWebDav();
        QVERIFY(back.has_value());
        QCOMPARE(back->url, QStringLiteral("https://dav.example/"));
        QCOMPARE(back->username, QStringLiteral("me"));
        QCOMPARE(back->password, QStringLiteral("plain-old-secret"));
        QCOMPARE(back->lastLoginTime, -1);
        // The new, sealed frame is appended after the hand-written one. The old frame stays in the
        // file, which is why the plain text is still counted once.
        hive->putWebDav(*back); // written again, it is sealed
        hive->close();
        const QByteArray bytes = readFile(file("user.box"));
        QCOMPARE(bytes.count("plain-old-secret"), 1); // only the hand-written frame
        // The reopened store reads the newer, sealed frame and unseals it with the key file.
        auto again = openHive();
        QCOMPARE(again->getWebDav()->password, QStringLiteral("plain-old-secret"));
    }

    // Without the key file, the url and username still read back but the password reads empty. The
    // warning must be logged, and no logged line may contain the password.
    void webdav_keyFileLost_readsEmptyPassword_andLogsNoSecret()
    {
        const WebDavInfo info = sampleWebDav();
        {
            auto hive = openHive();
            hive->putWebDav(info);
        }
        QVERIFY(QFile::remove(file(PasswordProtector::keyFileName())));
        std::optional<WebDavInfo> back;
        {
            MessageCapture capture;
            auto hive = openHive();
            back = hive->getWebDav();
        }
        QVERIFY(back.has_value());
        QCOMPARE(back->url, info.url);
        QCOMPARE(back->username, info.username);
        QCOMPARE(back->password, QString());
        const QStringList lines = MessageCapture::lines();
        QVERIFY2(!lines.filter(QStringLiteral("WebDAV password unreadable")).isEmpty(), qPrintable(lines.join('\n')));
        for (const QString &line : lines)
            QVERIFY(!line.contains(info.password));
    }

    // A key of the right length but the wrong bytes is also unreadable. QTest fails the test if
    // the expected warning is never emitted.
    void webdav_keyFileReplaced_readsEmptyPassword()
    {
        {
            auto hive = openHive();
            hive->putWebDav(sampleWebDav());
        }
        QFile key(file(PasswordProtector::keyFileName()));
        QVERIFY(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
        key.write(QByteArray(32, 'k'));
        key.close();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^WebDAV password unreadable:"));
        auto hive = openHive();
        QCOMPARE(hive->getWebDav()->password, QString());
    }

    // The second store's BoxError names the full path of setting.lock and leaves it closed. Once
    // the first store is destroyed, the same object opens without a new init() and reads what the
    // first one wrote.
    void lock_secondStoreOnTheSameFolder_failsWithBoxError()
    {
        auto first = openHive();
        NoteHive second;
        second.init(m_dir);
        try {
            second.open();
            QFAIL("opened twice");
        } catch (const BoxError &e) {
            QVERIFY2(e.message().contains(file("setting.lock")), qPrintable(e.message()));
        }
        QVERIFY(!second.isOpen());
        first->putDayGoal(3);
        first.reset();
        second.open();
        QCOMPARE(second.getDayGoal(), 3);
    }

    // The opening is handed to ChildProcess::lockRefusal together with the lock file's path, and
    // verifyExitsZero requires a zero exit status, while this process keeps its own store open.
    void lock_anotherRunningCopy_failsNamingTheFileAndTheReason()
    {
        auto hive = openHive();
        const QString lockFile = file("setting.lock");
        ChildProcess::verifyExitsZero([&] {
            return ChildProcess::lockRefusal(
                [&] {
                    NoteHive other;
                    other.init(m_dir);
                    other.open();
                },
                lockFile);
        });
    }

    void readOnly_besideAnOpenStore_readsAndWritesNothing()
    {
        auto hive = openHive();
        hive->putDayGoal(3000);
        hive->putWebDav(sampleWebDav());
        auto bytes = [this] {
            QMap<QString, QByteArray> files;
            // Not the lock files: closing a descriptor of one would drop the lock the open store holds.
            for (const QString &name : QDir(m_dir).entryList(QDir::Files | QDir::Hidden))
                if (!name.endsWith(QLatin1String(".lock")))
                    files.insert(name, readFile(file(name)));
            return files;
        };
        const auto before = bytes();

        // A read-only store opens beside the writer and reads its values, the WebDAV password
        // unsealed included. Anything that would write throws BoxError instead, getDeviceId()
        // among them when no id is stored yet.
        NoteHive reader;
        reader.init(m_dir, OpenMode::ReadOnly);
        reader.open(); // the lock of the open store does not refuse a reader
        QCOMPARE(reader.getDayGoal(), 3000);
        QCOMPARE(reader.getWebDav()->password, sampleWebDav().password);
        QCOMPARE(reader.storedDeviceId(), QString()); // none made yet, and none made by asking
        QVERIFY_THROWS_EXCEPTION(BoxError, reader.getDeviceId());
        QVERIFY_THROWS_EXCEPTION(BoxError, reader.putDayGoal(1));
        reader.close();
        // After the reader closes, every non-lock file is byte for byte what it was before.
        QCOMPARE(bytes(), before);

        const QString id = hive->getDeviceId();
        // Opening again picks up the id the writer has made since, so a reader sees the files as
        // they are when it opens.
        reader.open();
        QCOMPARE(reader.storedDeviceId(), id);
        hive->putDayGoal(2500); // the writer still works while the reader is open
        QCOMPARE(hive->getDayGoal(), 2500);
    }

    // With no folder at all, a read-only store still opens and reads the defaults, and it does not
    // create the folder.
    void readOnly_missingFolder_readsTheDefaults_andCreatesNothing()
    {
        NoteHive reader;
        reader.init(m_dir, OpenMode::ReadOnly);
        reader.open();
        QCOMPARE(reader.getFirst(), true);
        QCOMPARE(reader.getDayGoal(), 5000);
        QVERIFY(!QFileInfo::exists(m_dir));
    }

    // setting.box starts empty, and each of the 61 puts appends a frame instead of replacing the
    // old one, so the file grows every time. The next put finds enough stale frames and rewrites
    // the file as the single current frame of "expand".
    void panelStyle61Times_growsTheFile_thenTheNextCompacts()
    {
        auto hive = openHive();
        const QString path = file("setting.box");
        qint64 previous = QFileInfo(path).size();
        for (int i = 1; i <= 61; ++i) {
            hive->putSettingExpand(i % 2);
            const qint64 size = QFileInfo(path).size();
            QVERIFY(size > previous); // one frame more each time
            previous = size;
        }
        hive->putSettingExpand(1); // the 61st replacement
        QCOMPARE(readFile(path), frame(textKey("expand"), QByteArray("\x01\x00\x00\x00\x00\x00\x00\xf0\x3f", 9)));
        QCOMPARE(hive->getSettingExpand(), 1);
    }
};

QTEST_GUILESS_MAIN(TestNoteHive)
#include "tst_notehive.moc"
