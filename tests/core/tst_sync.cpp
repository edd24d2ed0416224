/*
 * Exercises diary synchronisation end to end against a local Apache WebDAV server started once for
 * the whole case, along with the merge rules and batch reading on their own. Each test takes a
 * server folder of its own from freshAccount and builds one or more SyncDevice objects on it, each
 * with its own database and picture folder. Changes are made on a device, sync() is run in a
 * chosen order, and the devices' contents, notes and picture bytes are compared. A LocalHttpServer
 * proxy in front of one device injects faults, the Apache access log is read to count requests,
 * and the server's storage folder is read directly to check what each sync left there. Encrypted
 * cases lower the CipherKey limits and set them back to (0, 0) at the end.
 */
#include "ApacheWebDav.h"
#include "LocalHttpServer.h"
#include "SyncDevice.h"
#include "TestContext.h"

#include "crypto/ArchiveCipher.h"
#include "crypto/PassphraseCheck.h"
#include "store/AppDB.h"
#include "sync/SyncDiary.h"
#include "sync/SyncEngine.h"
#include "sync/SyncError.h"
#include "sync/SyncFormat.h"
#include "sync/SyncMerge.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Auth = ApacheWebDav::Auth;
using Kind = SyncMerge::Outcome::Kind;
using Misdeed = LocalHttpServer::Misdeed;
// Registers the types with Qt's metatype system, which QTest::addColumn and QFETCH need for column
// types that are not built in.
Q_DECLARE_METATYPE(ApacheWebDav::Auth)
Q_DECLARE_METATYPE(LocalHttpServer::Fault)
Q_DECLARE_METATYPE(SyncMerge::Outcome::Kind)

namespace {

// Builds a version vector from device/counter pairs: vv({{"a", 1}, {"b", 2}}) sets a to 1 and b to
// 2.
VersionVector vv(std::initializer_list<std::pair<const char *, int64_t>> counters)
{
    VersionVector v;
    for (const auto &[device, counter] : counters)
        v.set(QString::fromLatin1(device), counter);
    return v;
}

// Makes one version of a single note for the merge tests. The fields, and so the hash, depend only
// on the title; the vector, edit time, author and deleted flag are set freely.
SyncItem version(const QString &title, VersionVector v, int64_t editedAt, const char *by, bool deleted = false)
{
    Note n;
    // Fixed, not the clock's: two versions with the same words must hash alike whenever they are made.
    n.id = 1;
    n.time = 1700000000000;
    n.title = title;
    // The content derives from the title, so two versions with the same title carry identical
    // fields.
    n.content = title + QStringLiteral(" 的正文");
    SyncItem item;
    // The same gid in every version makes settle compare two states of one note.
    item.gid = QStringLiteral("0123456789abcdef0123456789abcdef");
    item.fields = SyncItem::noteFields(n, {});
    // The hash is taken from the fields, so it always matches them, as a real item's would.
    item.hash = SyncItem::hashOf(item.fields);
    item.vv = v;
    item.editedAt = editedAt;
    item.by = QString::fromLatin1(by);
    // byName is the device name that appears in conflict-copy titles: 家里 for a, and 公司 for any
    // other device.
    item.byName = item.by == QLatin1String("a") ? QStringLiteral("家里") : QStringLiteral("公司");
    item.deleted = deleted;
    return item;
}

using Device = SyncDevice;

} // namespace

// The tests share one Apache server, and freshAccount gives each test its own folder on it.
class TestSync : public QObject
{
    Q_OBJECT

private:
    // Started once in initTestCase and kept for every test.
    ApacheWebDav m_apache;
    // The number of the last folder handed out. Tests build server paths t<m_account> from it, so
    // they must call freshAccount before using it and not call it again afterwards.
    int m_account = 0;

    // A fresh folder of the server for each test, so tests never see each other's batches.
    WebDavClient::Account freshAccount(Auth auth = Auth::Basic)
    {
        // The pre-increment makes the folders t1, t2 and so on, never reused within a run.
        const QString folder = QStringLiteral("t%1").arg(++m_account);
        m_apache.plantFolder(auth, folder);
        // The account is the folder's URL under the chosen authentication, together with the
        // server's fixed user and password.
        return {m_apache.url(auth) + QLatin1Char('/') + folder, ApacheWebDav::user(), ApacheWebDav::password()};
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Test mode points QStandardPaths' writable locations at test folders.
        QStandardPaths::setTestModeEnabled(true);
        // Without the server, every test in the case is skipped rather than failed.
        if (!ApacheWebDav::isInstalled())
            QSKIP("apache2 with its dav and auth modules is not installed (scripts/setup.sh installs it)");
        // A failed start fails the case with the server's own error text.
        QVERIFY2(m_apache.start(), qPrintable(m_apache.errorText()));
    }

    void settle_data()
    {
        QTest::addColumn<SyncItem>("mine");
        QTest::addColumn<SyncItem>("theirs");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("mineWins");
        QTest::addColumn<QString>("copyTitle"); // empty: no copy

        // The base version: device a at counter 1, edited at 100.
        const SyncItem base = version(QStringLiteral("早餐"), vv({{"a", 1}}), 100, "a");
        // {a:1, b:2} covers {a:1}, so theirs is taken even though it was edited earlier: the
        // vector decides, not the clock.
        QTest::addRow("theirs includes mine: take theirs")
            << base << version(QStringLiteral("午餐"), vv({{"a", 1}, {"b", 2}}), 50, "b") << Kind::TakeTheirs << false
            << QString();
        // {a:3} covers {a:1}, so mine is kept even though it was edited earlier.
        QTest::addRow("mine includes theirs: keep mine")
            << version(QStringLiteral("午餐"), vv({{"a", 3}}), 50, "a") << base << Kind::KeepMine << true << QString();
        QTest::addRow("same version: keep mine") << base << base << Kind::KeepMine << true << QString();
        // {a:2} and {a:1, b:1} are concurrent, but the titles match, so the contents do too and no
        // copy is made.
        QTest::addRow("concurrent, same content: nothing to settle")
            << version(QStringLiteral("午餐"), vv({{"a", 2}}), 300, "a")
            << version(QStringLiteral("午餐"), vv({{"a", 1}, {"b", 1}}), 200, "b") << Kind::Same << true << QString();
        // Concurrent versions with different texts: the later edit (200) keeps the note, and the
        // losing version, by a, becomes a copy named with 家里.
        QTest::addRow("concurrent, theirs newer: theirs keeps the note, mine becomes a copy")
            << version(QStringLiteral("午餐"), vv({{"a", 2}}), 100, "a")
            << version(QStringLiteral("晚餐"), vv({{"a", 1}, {"b", 1}}), 200, "b") << Kind::Conflict << false
            << QStringLiteral("午餐（冲突副本 · 家里 · ");
        // Here mine is the later edit (300), so theirs, by b, is copied under 公司.
        QTest::addRow("concurrent, mine newer: theirs becomes a copy")
            << version(QStringLiteral("午餐"), vv({{"a", 2}}), 300, "a")
            << version(QStringLiteral("晚餐"), vv({{"a", 1}, {"b", 1}}), 200, "b") << Kind::Conflict << true
            << QStringLiteral("晚餐（冲突副本 · 公司 · ");
        // Both were edited at 200. b is larger than a, so theirs wins and mine is copied.
        QTest::addRow("same edit time: the larger device id keeps it")
            << version(QStringLiteral("午餐"), vv({{"a", 2}}), 200, "a")
            << version(QStringLiteral("晚餐"), vv({{"a", 1}, {"b", 1}}), 200, "b") << Kind::Conflict << false
            << QStringLiteral("午餐（冲突副本 · 家里 · ");
        // A purge loses to a concurrent edit even though the purge is later (900). No copy is
        // made, because the edit is kept whole.
        QTest::addRow("my purge against their edit: the edit comes back")
            << version(QStringLiteral("早餐"), vv({{"a", 2}}), 900, "a", true)
            << version(QStringLiteral("晚餐"), vv({{"a", 1}, {"b", 1}}), 200, "b") << Kind::Conflict << false
            << QString();
        // The mirror case: their later purge loses to my edit, and again no copy is made.
        QTest::addRow("their purge against my edit: the edit stays")
            << version(QStringLiteral("晚餐"), vv({{"a", 2}}), 100, "a")
            << version(QStringLiteral("早餐"), vv({{"a", 1}, {"b", 1}}), 900, "b", true) << Kind::Conflict << true
            << QString();
        // Both deleted counts as Same. mineWins is false here, with mine's edit time of 100
        // against theirs at 900; in the other Same row, 300 against 200 gave true.
        QTest::addRow("both purged: nothing to settle")
            << version(QStringLiteral("早餐"), vv({{"a", 2}}), 100, "a", true)
            << version(QStringLiteral("晚餐"), vv({{"a", 1}, {"b", 1}}), 900, "b", true) << Kind::Same << false
            << QString();
    }

    // The rules settle both orders alike: the vectors join, and the same side keeps the note.
    void settle()
    {
        QFETCH(SyncItem, mine);
        QFETCH(SyncItem, theirs);
        QFETCH(Kind, kind);
        QFETCH(bool, mineWins);
        QFETCH(QString, copyTitle);
        const SyncMerge::Outcome o = SyncMerge::settle(mine, theirs);
        QCOMPARE(o.kind, kind);
        QCOMPARE(o.mineWins, mineWins);
        // A copy exists exactly when the row names a title prefix.
        QCOMPARE(o.copy.has_value(), !copyTitle.isEmpty());
        if (o.copy) {
            // The copy's title is checked only by its prefix; the dumped field is printed on
            // failure.
            QVERIFY2(QString::fromStdString(o.copy->fields["title"]).startsWith(copyTitle),
                     o.copy->fields["title"].dump().c_str());
            // The copy's hash must match its own fields, as any item's does.
            QCOMPARE(o.copy->hash, SyncItem::hashOf(o.copy->fields));
        }
        // Only concurrent outcomes are replayed in the other order. In the dominance rows,
        // TakeTheirs and KeepMine swap when the sides swap.
        if (kind == Kind::Conflict || kind == Kind::Same) {
            const SyncMerge::Outcome back = SyncMerge::settle(theirs, mine);
            // Whichever device settles the pair reaches the same merged content, the same deleted
            // flag and the same joined vector.
            QCOMPARE(back.merged.hash, o.merged.hash);
            QCOMPARE(back.merged.deleted, o.merged.deleted);
            QCOMPARE(back.merged.vv, o.merged.vv);
            QCOMPARE(back.copy.has_value(), o.copy.has_value());
            if (o.copy)
                QCOMPARE(back.copy->gid, o.copy->gid); // both devices make the same copy
        }
    }

    // A batch whose body was cut off or altered is refused whole, naming the file.
    void read_damagedBatch_refused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // A well-formed batch whose hash, 00, does not match its fields.
        const QByteArray whole = R"({"format":1,"items":[{"id":"x","kind":"note","vv":{"a":1},"editedAt":1,)"
                                 R"("by":"a","byName":"A","deleted":false,"hash":"00","fields":{}}]})";
        // The first 40 bytes leave the JSON unfinished.
        QTest::addRow("cut off") << whole.left(40) << QStringLiteral("不完整或已损坏");
        QTest::addRow("hash does not match") << whole << QStringLiteral("不完整或已损坏");
        // Format 2 is newer than this code reads, and it is refused with a different message.
        QTest::addRow("newer format") << QByteArray(R"({"format":2,"items":[]})") << QStringLiteral("更新版本");
    }
    void read_damagedBatch_refused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        AppDB db;
        SyncState state;
        // A diary over a fresh AppDB; read is expected to throw.
        SyncDiary diary(db, state, QString());
        try {
            diary.read({{QStringLiteral("0123456789abcdef0123456789abcdef"), 1, bytes}});
            // Reached only if read returned without throwing.
            QFAIL("a damaged batch was read");
        } catch (const SyncError &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
    }

    void twoDevices_followEachOther_data()
    {
        QTest::addColumn<Auth>("auth");
        QTest::addRow("basic") << Auth::Basic;
        QTest::addRow("digest") << Auth::Digest;
    }
    // Creating, a picture, categories, a conflict, trash and a purge against an edit, between two
    // computers; after each round both hold the same notes.
    void twoDevices_followEachOther()
    {
        QFETCH(Auth, auth);
        const auto account = freshAccount(auth);
        Device home(account, QStringLiteral("家里"));
        Device work(account, QStringLiteral("公司"));

        QDir().mkpath(home.imageDir());
        // Arbitrary bytes, chosen so the copy on the other side can be compared exactly.
        const QByteArray picture = QByteArray("PNG-ish bytes ") + QByteArray(5000, 'x');
        QFile file(QDir(home.imageDir()).filePath(QStringLiteral("a1.png")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(picture);
        file.close();
        // A category, and a note in it that links the picture by its assets path.
        const int64_t trip = home.addCategory(QStringLiteral("旅行"));
        const int64_t id = home.add(QStringLiteral("早餐"), QStringLiteral("粥 ![](assets:///image/a1.png)"), trip);
        SyncReport r = home.sync();
        // The first sync sends two items.
        QCOMPARE(r.uploaded, 2);
        r = work.sync();
        QCOMPARE(r.downloaded, 2);
        // Both devices' contents must agree after each round.
        QCOMPARE(work.contents(), home.contents());
        QFile copied(QDir(work.imageDir()).filePath(QStringLiteral("a1.png")));
        QVERIFY(copied.open(QIODevice::ReadOnly));
        // The linked picture arrived with identical bytes.
        QCOMPARE(copied.readAll(), picture);

        // Both edit the same note: the later edit keeps it, the other is a copy on both sides.
        home.change(id, [](Note &n) { n.content = QStringLiteral("家里写的"); });
        // work's local id for the note can differ from home's, so it is looked up by title.
        const int64_t workId = work.byTitle(QStringLiteral("早餐"))->id;
        // Edited after home's edit, so work's version is the later one.
        work.change(workId, [](Note &n) { n.content = QStringLiteral("公司写的"); });
        // home sends first, and its edit is a single item.
        QCOMPARE(home.sync().uploaded, 1);
        r = work.sync();
        // work's sync meets home's concurrent edit.
        QCOMPARE(r.conflicts, 1);
        // home fetches the settled note and the copy.
        home.sync();
        QCOMPARE(home.contents(), work.contents());
        // The later edit, work's, keeps the note.
        QCOMPARE(work.byTitle(QStringLiteral("早餐"))->content, QStringLiteral("公司写的"));
        int copies = 0;
        for (const Note &n : home.notes()) {
            if (SyncItem::isConflictTitle(n.title)) {
                ++copies;
                // The losing text lives on in a copy named after home.
                QVERIFY2(n.title.startsWith(QStringLiteral("早餐（冲突副本 · 家里 · ")), qPrintable(n.title));
                QCOMPARE(n.content, QStringLiteral("家里写的"));
            }
        }
        QCOMPARE(copies, 1);

        // A purge on one side against an edit on the other: the note comes back.
        home.purge(id);
        work.change(workId, [](Note &n) { n.content = QStringLiteral("又改了"); });
        // Three syncs: home sends the purge, work settles it against its edit and sends the edit,
        // and home takes it back.
        home.sync();
        work.sync();
        home.sync();
        QCOMPARE(home.byTitle(QStringLiteral("早餐"))->content, QStringLiteral("又改了"));
        QCOMPARE(home.contents(), work.contents());

        // Trash on one side follows on the other; a sync with nothing new moves nothing.
        work.change(workId, [](Note &n) { n.isRemove = 1; });
        work.sync();
        home.sync();
        QCOMPARE(home.byTitle(QStringLiteral("早餐"))->isRemove, 1);
        r = home.sync();
        // Nothing changed since the last sync, so nothing moves in either direction.
        QCOMPARE(r.uploaded + r.downloaded + r.conflicts, 0);
    }

    // A category deleted on one computer leaves the other's notes of it, sent or not, in no category.
    void categoryDeletedElsewhere_notesLeftInNoCategory()
    {
        const auto account = freshAccount();
        Device home(account, QStringLiteral("家里"));
        Device work(account, QStringLiteral("公司"));
        const int64_t trip = home.addCategory(QStringLiteral("旅行"));
        home.add(QStringLiteral("出发"), QStringLiteral("一"), trip);
        home.sync();
        work.sync();
        // work's copy of the category has its own local id, taken from its only category.
        const int64_t workTrip = work.categories().value(0).id;
        // A note in that category which work has not sent yet.
        work.add(QStringLiteral("到达"), QStringLiteral("二"), workTrip);
        // home deletes the category through the repository, on its worker thread.
        home.onWorker([&home, trip] { home.db.categoryDao().categoryRepository()->removeNow(trip); });
        home.sync();
        work.sync();
        // work's sync takes the deletion and drops its category.
        QVERIFY(work.categories().isEmpty());
        // Both notes, including the unsent 到达, now have categoryId -1.
        for (const Note &n : work.notes())
            QVERIFY2(n.categoryId == -1, qPrintable(n.title));
        // Two more syncs carry work's unsent note to home.
        home.sync();
        work.sync();
        QCOMPARE(home.contents(), work.contents());
        // The two notes are 出发 and 到达.
        QCOMPARE(home.notes().size(), 2);
    }

    // Two diaries written apart are merged, not replaced; identical notes are kept once.
    void join_mergesDiaries()
    {
        const auto account = freshAccount();
        Device home(account, QStringLiteral("家里"));
        Device work(account, QStringLiteral("公司"));
        home.add(QStringLiteral("家"), QStringLiteral("一"));
        work.add(QStringLiteral("公司"), QStringLiteral("二"));
        Note same;
        // Both devices add the same title and content and set the same time, 1000, so the two
        // notes differ only in their local ids.
        for (Device *d : {&home, &work})
            d->change(d->add(QStringLiteral("同一篇"), QStringLiteral("三")), [](Note &n) { n.time = 1000; });
        home.sync();
        work.sync();
        home.sync();
        QCOMPARE(home.contents(), work.contents());
        // 家, 公司 and a single 同一篇: the identical pair was kept once.
        QCOMPARE(home.notes().size(), 3);
    }

    // An account written by a newer version is left alone and the diary stays as it was.
    void newerFormat_refusedAndUntouched()
    {
        const auto account = freshAccount();
        // Planted before any device syncs; m_account is the folder freshAccount just made.
        m_apache.plantFile(Auth::Basic, QStringLiteral("t%1/orvalen/sync/format.json").arg(m_account),
                           R"({"format":2})");
        Device home(account, QStringLiteral("家里"));
        home.add(QStringLiteral("家"), QStringLiteral("一"));
        try {
            home.sync();
            QFAIL("a newer format was synced");
        } catch (const SyncError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("更新版本")), qPrintable(e.message()));
        }
        // No batches folder was created, so the refusal came before any upload.
        QVERIFY(!QDir(m_apache.storagePath(Auth::Basic) + QStringLiteral("/t%1/orvalen/sync/batches").arg(m_account))
                     .exists());
    }

    // A second sync of the same diary while one runs is refused with a word, and the first finishes.
    void secondSync_refused()
    {
        const auto account = freshAccount();
        Device home(account, QStringLiteral("家里"));
        home.add(QStringLiteral("家"), QStringLiteral("一"));
        // run() returns a future, so this sync is still under way when the second engine starts.
        QFuture<SyncReport> first = home.engine->run();
        // A second engine over the same database and the same folders.
        SyncEngine other(home.db, TestContext::network(), account,
                         {home.dir.filePath(QStringLiteral("databases")), home.imageDir(),
                          home.dir.filePath(QStringLiteral("tmp")), QStringLiteral("家里")});
        try {
            TestContext::await(other.run());
            QFAIL("two syncs ran at once");
        } catch (const SyncError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("另一个同步正在进行")), qPrintable(e.message()));
        }
        // The first sync still finishes and uploads its note.
        QCOMPARE(TestContext::await(first).uploaded, 1);
    }

    void quirkyServer_bothSidesStayConsistent_data()
    {
        QTest::addColumn<LocalHttpServer::Fault>("fault");
        QTest::addColumn<QString>("failure"); // in the message; empty: the sync succeeds
        const QRegularExpression anyPath(QStringLiteral("."));
        const QRegularExpression temporary(QStringLiteral("/tmp-"));
        const QRegularExpression batch(QStringLiteral("/batches/[0-9a-f]{32}-"));
        const QRegularExpression batchTemporary(QStringLiteral("/batches/tmp-"));
        // A 500 reply shared by the rows in which the server answers after having done the work.
        const LocalHttpServer::Reply failed{500, "Internal Server Error", {}, "text/plain"};
        // The PUT of a temporary batch file is stored on the server but answered with 500.
        // Afterwards there must be no duplicate note, no conflict copy and no leftover tmp- file.
        QTest::addRow("500 after a PUT that stored the file")
            << LocalHttpServer::Fault{"PUT", batchTemporary, Misdeed::AnswerAfter, failed, 1}
            << QStringLiteral("服务器应答有误");
        // The same, with the MOVE that puts the batch in place.
        QTest::addRow("500 after a MOVE that placed the file")
            << LocalHttpServer::Fault{"MOVE", batchTemporary, Misdeed::AnswerAfter, failed, -1}
            << QStringLiteral("服务器应答有误");
        // Any upload of a temporary file is answered 507.
        QTest::addRow("507 on upload") << LocalHttpServer::Fault{"PUT",
                                                                 temporary,
                                                                 Misdeed::Answer,
                                                                 {507, "Insufficient Storage", {}, "text/plain"},
                                                                 -1}
                                       << QStringLiteral("服务器空间不足");
        // Every request is answered 401 with a Basic challenge, as bad credentials would be.
        QTest::addRow("401 to everything") << LocalHttpServer::Fault{{},
                                                                     anyPath,
                                                                     Misdeed::Answer,
                                                                     {401,
                                                                      "Unauthorized",
                                                                      {},
                                                                      "text/plain",
                                                                      false,
                                                                      "WWW-Authenticate: Basic realm=\"x\"\r\n"},
                                                                     -1}
                                           << QStringLiteral("用户名或密码错误");
        // Listing the batch folder is forbidden.
        QTest::addRow("403 on PROPFIND of the batch folder")
            << LocalHttpServer::Fault{"PROPFIND",
                                      QRegularExpression(QStringLiteral("/batches/?$")),
                                      Misdeed::Answer,
                                      {403, "Forbidden", {}, "text/plain"},
                                      -1}
            << QStringLiteral("服务器拒绝访问");
        // Each answer carries a new ETag; the sync is expected to succeed regardless.
        QTest::addRow("an ETag of its own on every answer")
            << LocalHttpServer::Fault{{}, anyPath, Misdeed::FreshEtag, {}, -1} << QString();
        // A batch download ends early.
        QTest::addRow("a batch download cut short")
            << LocalHttpServer::Fault{"GET", batch, Misdeed::Truncate, {}, -1} << QStringLiteral("无法连接服务器");
        QTest::addRow("a picture download cut short")
            << LocalHttpServer::Fault{"GET",
                                      QRegularExpression(QStringLiteral("/pictures/")),
                                      Misdeed::Truncate,
                                      {},
                                      -1}
            << QStringLiteral("无法连接服务器");
        // The connection drops during an upload.
        QTest::addRow("connection dropped on upload")
            << LocalHttpServer::Fault{"PUT", temporary, Misdeed::Drop, {}, -1} << QStringLiteral("无法连接服务器");
        // A download gets no answer at all. With the stall timeout lowered below, it ends in a
        // timeout message.
        QTest::addRow("no answer to a download")
            << LocalHttpServer::Fault{"GET", batch, Misdeed::Answer, {0, {}, {}, {}, true}, -1}
            << QStringLiteral("连接超时");
    }
    // A server that misbehaves once "home" has changes to send and "work"'s to fetch: the sync either
    // completes or fails with a Chinese sentence; then, the server healthy again, both computers end
    // with the same notes and pictures, each once, and no temporary file stays on the server.
    void quirkyServer_bothSidesStayConsistent()
    {
        QFETCH(LocalHttpServer::Fault, fault);
        QFETCH(QString, failure);
        const auto direct = freshAccount();
        // Only home talks through the proxy and work goes direct, so the faults hit home alone.
        LocalHttpServer proxy;
        proxy.forwardTo(QStringLiteral("http://127.0.0.1:%1").arg(m_apache.port()));
        auto viaProxy = direct;
        // The proxy URL keeps the account's folder path.
        viaProxy.url = proxy.url(QUrl(direct.url).path());
        Device home(viaProxy, QStringLiteral("家里"));
        Device work(direct, QStringLiteral("公司"));
        home.addWithPicture(QStringLiteral("家 1"));
        home.sync();
        work.sync();
        // After a clean first round, home has 家 2 and 家 3 to send, and work has sent 公司 1 for home
        // to fetch.
        home.add(QStringLiteral("家 2"), QStringLiteral("二"));
        home.addWithPicture(QStringLiteral("家 3"));
        work.addWithPicture(QStringLiteral("公司 1"));
        work.sync();

        // The stall timeout is saved and lowered to 400 ms so stalled transfers fail fast. It is
        // restored right after the faulty sync, so later syncs and tests run with the original
        // value.
        const int stall = WebDavClient::stallTimeoutMs();
        WebDavClient::setStallTimeoutMs(400);
        // The fault applies only from here on, after the clean setup syncs.
        proxy.addFault(fault);
        QString message;
        try {
            home.sync();
        } catch (const std::exception &e) {
            // describe turns any exception into the user-facing message checked below.
            message = SyncEngine::describe(e);
        }
        WebDavClient::setStallTimeoutMs(stall);
        // The server is healthy again for the recovery syncs.
        proxy.clearFaults();
        if (failure.isEmpty())
            QVERIFY2(message.isEmpty(), qPrintable(message));
        else
            QVERIFY2(message.contains(failure) && message.contains(QStringLiteral("两边的日记都保持一致")),
                     qPrintable(message));

        // home, work, home: each side sends and receives whatever the failed sync left undone.
        home.sync();
        work.sync();
        home.sync();
        QCOMPARE(home.contents(), work.contents());
        // 家 1, 家 2, 家 3 and 公司 1, none of them twice.
        QCOMPARE(home.notes().size(), 4);
        for (const Note &n : work.notes()) {
            // A retried upload must not come back as a conflict copy.
            QVERIFY2(!n.title.contains(QStringLiteral("冲突副本")), qPrintable(n.title));
            for (const QString &name : SyncDiary::pictureNames(n.content)) {
                QFile mine(QDir(home.imageDir()).filePath(name)), theirs(QDir(work.imageDir()).filePath(name));
                QVERIFY2(mine.open(QIODevice::ReadOnly) && theirs.open(QIODevice::ReadOnly), qPrintable(name));
                QCOMPARE(theirs.readAll(), mine.readAll());
            }
        }
        // The folder on disk is the server's storage path plus the last segment of the account
        // URL, t<n>.
        const QString remote =
            m_apache.storagePath(Auth::Basic) + QLatin1Char('/') + direct.url.section(QLatin1Char('/'), -1);
        // Every file under orvalen/sync is walked, so any tmp- file left in a subfolder would fail
        // the test.
        for (QDirIterator it(remote + QStringLiteral("/orvalen/sync"), QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();)
            QVERIFY2(!it.next().contains(QStringLiteral("/tmp-")), qPrintable(it.filePath()));
    }

    // With a key, every file the sync puts under orvalen/sync/ is encrypted: no note text and no
    // picture byte reaches the server in any form, and a second computer with the same passphrase
    // (its own key made with another salt) opens the account once with it and then syncs alike.
    void encrypted_serverLearnsNothing_samePassphraseSyncs()
    {
        // Lowered for this test and set back with (0, 0) at the end.
        CipherKey::setLimitsForTesting(1, 8192);
        const auto account = freshAccount();
        const QString passphrase = QStringLiteral("同一个加密密码");
        Device home(account, QStringLiteral("家里"));
        Device work(account, QStringLiteral("公司"));
        home.encrypt(CipherKey::create(Secret(passphrase)));
        work.encrypt(CipherKey::create(Secret(passphrase)));
        // Two keys made from one passphrase differ by their salt.
        QVERIFY(home.key->salt != work.key->salt);
        // Made-up words that occur nowhere else, so finding their bytes on the server would mean
        // the text leaked.
        const QString word = QStringLiteral("xylophrenia");
        home.add(QStringLiteral("标题里有 ") + word, QStringLiteral("正文 %1 正文").arg(word));
        home.addWithPicture(QStringLiteral("cerulith 图"));
        home.sync(); // the first computer with a key makes the account encrypted, with its salt
        // work's diary before the refused sync, to show that the refusal changed nothing.
        const QStringList withoutPassphrase = work.contents();
        try {
            work.sync();
            QFAIL("an account encrypted elsewhere was opened without its passphrase");
        } catch (const std::exception &e) {
            // The failure is recognised as needing the passphrase, not as some other error.
            QVERIFY(SyncEngine::needsPassphrase(e));
        }
        QCOMPARE(work.contents(), withoutPassphrase);
        // Given the passphrase, work can open the account encrypted with home's salt.
        work.encrypt(work.key, passphrase);
        work.add(QStringLiteral("公司"), QStringLiteral("另一台的 quandrivel"));
        work.sync();
        QCOMPARE(work.key->salt, home.key->salt); // kept: the next sync needs no passphrase
        // The passphrase is dropped again, so the syncs below run on the kept key alone.
        work.encrypt(work.key);
        home.sync();
        work.sync();
        QCOMPARE(home.contents(), work.contents());
        // home's two notes and work's one.
        QCOMPARE(home.notes().size(), 3);

        const QString remote = m_apache.storagePath(Auth::Basic) + QLatin1Char('/') +
                               account.url.section(QLatin1Char('/'), -1) + QStringLiteral("/orvalen/sync");
        int files = 0;
        for (QDirIterator it(remote, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            QFile f(it.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            // format.json is read but neither counted nor checked.
            if (it.fileName() == QLatin1String("format.json"))
                continue;
            ++files;
            // Encrypted as a whole, so no compressed form of the text hides inside either.
            QVERIFY2(ArchiveCipher::isEncrypted(bytes), qPrintable(it.filePath()));
            for (const QString &secret : {word, QStringLiteral("cerulith"), QStringLiteral("quandrivel")}) {
                // Searches for both the UTF-8 bytes and the UTF-16 code units in host byte order.
                for (const QByteArray &form :
                     {secret.toUtf8(), QByteArray(reinterpret_cast<const char *>(secret.utf16()), secret.size() * 2)})
                    QVERIFY2(!bytes.contains(form), qPrintable(it.filePath()));
            }
            QVERIFY2(!bytes.contains(QByteArray(3000, 'p')), qPrintable(it.filePath())); // the picture's bytes
        }
        QCOMPARE(files, 1 + 2 + 1); // the key check, a batch of each computer, one picture
        CipherKey::setLimitsForTesting(0, 0);
    }

    void encrypted_withoutItsPassphrase_changesNothing_data()
    {
        QTest::addColumn<QString>("ownPassphrase"); // empty: this computer encrypts nothing
        QTest::addColumn<QString>("typed");         // given to open the account; empty: none
        QTest::addColumn<QString>("message");
        // No key and nothing typed: the sync asks for the passphrase.
        QTest::addRow("no key, no passphrase") << QString() << QString() << QStringLiteral("需要加密密码");
        QTest::addRow("another key, no passphrase")
            << QStringLiteral("另一个密码") << QString() << QStringLiteral("需要加密密码");
        // A wrong passphrase typed: refused as incorrect.
        QTest::addRow("wrong passphrase")
            << QString() << QStringLiteral("猜的密码") << QStringLiteral("加密密码不正确");
        // An own key made from another passphrase, and that passphrase typed again: still
        // incorrect for this account.
        QTest::addRow("another key, wrong passphrase")
            << QStringLiteral("另一个密码") << QStringLiteral("另一个密码") << QStringLiteral("加密密码不正确");
    }
    // A computer that cannot open an encrypted account says why and changes nothing: neither its diary,
    // nor its key, nor any file on the server (it never writes a plain batch beside encrypted ones).
    void encrypted_withoutItsPassphrase_changesNothing()
    {
        QFETCH(QString, ownPassphrase);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        CipherKey::setLimitsForTesting(1, 8192);
        const auto account = freshAccount();
        Device home(account, QStringLiteral("家里"));
        // home encrypts the account and uploads a note with a picture.
        home.encrypt(CipherKey::create(Secret(QStringLiteral("家里的密码"))));
        home.addWithPicture(QStringLiteral("家"));
        home.sync();
        Device stranger(account, QStringLiteral("别人"));
        if (!ownPassphrase.isEmpty())
            stranger.encrypt(CipherKey::create(Secret(ownPassphrase)));
        // Handed the typed passphrase, which is empty in two rows. stranger.key may still be empty
        // afterwards, which the checks below allow for.
        stranger.encrypt(stranger.key, typed);
        // The key's sealable bytes, kept to show that the failed sync leaves the key unchanged.
        const QByteArray keyBefore = stranger.key ? stranger.key->toSealable() : QByteArray();
        stranger.add(QStringLiteral("别人的"), QStringLiteral("不该上传"));
        const QStringList before = stranger.contents();
        const QString remote = m_apache.storagePath(Auth::Basic) + QLatin1Char('/') +
                               account.url.section(QLatin1Char('/'), -1) + QStringLiteral("/orvalen/sync");
        // Every file under orvalen/sync with its bytes, format.json included.
        const auto serverFiles = [&remote] {
            QMap<QString, QByteArray> files;
            for (QDirIterator it(remote, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
                QFile f(it.next());
                files.insert(it.filePath(), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
            }
            return files;
        };
        const QMap<QString, QByteArray> held = serverFiles();
        try {
            stranger.sync();
            QFAIL("an encrypted account was opened without its passphrase");
        } catch (const std::exception &e) {
            QVERIFY2(SyncEngine::describe(e).contains(message), qPrintable(SyncEngine::describe(e)));
        }
        QCOMPARE(stranger.contents(), before);
        QCOMPARE(stranger.key ? stranger.key->toSealable() : QByteArray(), keyBefore);
        QCOMPARE(serverFiles(), held);
        // home finds nothing new, so nothing from the stranger reached the account.
        QCOMPARE(home.sync().downloaded, 0);
        CipherKey::setLimitsForTesting(0, 0);
    }

    // Encryption with the passphrase asked each time keeps no key: without the passphrase the sync asks
    // for it and sends nothing, a wrong one is refused, and with it everything sent is encrypted and the
    // key is kept nowhere.
    void encrypted_askedEachTime_neverSendsPlain()
    {
        CipherKey::setLimitsForTesting(1, 8192);
        const auto account = freshAccount();
        const QString remote = m_apache.storagePath(Auth::Basic) + QLatin1Char('/') +
                               account.url.section(QLatin1Char('/'), -1) + QStringLiteral("/orvalen/sync");
        // Every file under orvalen/sync except format.json.
        const auto sent = [&remote] {
            QMap<QString, QByteArray> files;
            for (QDirIterator it(remote, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
                QFile f(it.next());
                if (it.fileName() != QStringLiteral("format.json"))
                    files.insert(it.filePath(), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
            }
            return files;
        };
        // A check made from the right key; the device is given this check, not the key itself.
        const PassphraseCheck check = PassphraseCheck::of(CipherKey::create(Secret(QStringLiteral("每次都问"))));
        Device home(account, QStringLiteral("家里"));
        home.addWithPicture(QStringLiteral("askedeachtimeword"));
        // First with nothing typed, then with a wrong passphrase.
        for (const QString &typed : {QString(), QStringLiteral("错的")}) {
            home.askEachTime(check, typed);
            try {
                home.sync();
                QFAIL("synced without the passphrase asked each time");
            } catch (const std::exception &e) {
                // Only the empty attempt is reported as needing the passphrase; the wrong one is
                // reported as incorrect.
                QCOMPARE(SyncEngine::needsPassphrase(e), typed.isEmpty());
                if (!typed.isEmpty())
                    QVERIFY2(SyncEngine::describe(e).contains(QStringLiteral("加密密码不正确")),
                             qPrintable(SyncEngine::describe(e)));
            }
            // Neither attempt sent any file.
            QVERIFY(sent().isEmpty());
        }
        home.askEachTime(check, QStringLiteral("每次都问"));
        QVERIFY(home.sync().uploaded > 0);
        // With the right passphrase the sync uploads, and still no key is stored on the device.
        QVERIFY(!home.key);
        const QMap<QString, QByteArray> files = sent();
        QVERIFY(!files.isEmpty());
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            // Each sent file starts with the header the test expects of encrypted files, and none
            // contains the note's word.
            QVERIFY2(it.value().startsWith("ORVENC1\n"), qPrintable(it.key()));
            QVERIFY2(!it.value().contains("askedeachtimeword"), qPrintable(it.key()));
        }
        CipherKey::setLimitsForTesting(0, 0);
    }

    void incremental_fewRequests_data()
    {
        QTest::addColumn<bool>("encrypted");
        QTest::addRow("plain") << false;
        QTest::addRow("encrypted") << true;
    }
    // One note changed on each of two computers: each sync costs at most 8 requests as the server's
    // access log counts them — one listing of the batch folder, no OPTIONS and no MKCOL of folders
    // that exist, the other computer's batch fetched once and its own batches never.
    void incremental_fewRequests()
    {
        QFETCH(bool, encrypted);
        CipherKey::setLimitsForTesting(1, 8192);
        const auto account = freshAccount();
        Device home(account, QStringLiteral("家里"));
        Device work(account, QStringLiteral("公司"));
        if (encrypted) {
            // One key object for both devices, so the encrypted row needs no passphrase exchange.
            const CipherKey key = CipherKey::create(Secret(QStringLiteral("同一个加密密码")));
            home.encrypt(key);
            work.encrypt(key);
        }
        const int64_t mine = home.add(QStringLiteral("家"), QStringLiteral("一"));
        const int64_t theirs = work.add(QStringLiteral("公司"), QStringLiteral("二"));
        // Two rounds, so both devices hold each other's notes and have nothing pending.
        for (int round = 0; round < 2; ++round) {
            home.sync();
            work.sync();
        }
        home.change(mine, [](Note &n) { n.content = QStringLiteral("一改"); });
        work.change(theirs, [](Note &n) { n.content = QStringLiteral("二改"); });
        // Syncs d, expects one upload and `pulled` downloads, and checks only the access-log lines
        // written during that sync.
        const auto counted = [this](Device &d, int pulled) {
            const int before = int(m_apache.accessLog().size());
            const SyncReport report = d.sync();
            QCOMPARE(report.uploaded, 1);
            QCOMPARE(report.downloaded, pulled);
            const QStringList requests = m_apache.accessLog().mid(before);
            const QString all = requests.join(QLatin1String(" | "));
            // The whole request list is printed if the bound fails.
            QVERIFY2(requests.size() <= 8, qPrintable(all));
            // The folders already exist after the setup rounds, so none is probed or created.
            QCOMPARE(requests.filter(QRegularExpression(QStringLiteral("^(OPTIONS|MKCOL) "))).size(), 0);
            // Counted as answered: the first request of a sync meets the authentication challenge.
            QCOMPARE(requests.filter(QRegularExpression(QStringLiteral("^PROPFIND .*/batches/ 207$"))).size(), 1);
            // The batch downloads answered 200 equal the batches pulled, so the device fetched
            // only the other computer's batch.
            QCOMPARE(requests.filter(QRegularExpression(QStringLiteral("^GET .*/batches/[0-9a-f]{32}-.* 200$"))).size(),
                     pulled);
        };
        // home goes first and finds nothing new, because work has not sent its change yet; work
        // then fetches home's one batch.
        counted(home, 0);
        counted(work, 1);
        // home fetches work's change before the final comparison.
        home.sync();
        QCOMPARE(home.contents(), work.contents());
        CipherKey::setLimitsForTesting(0, 0);
    }

    void writtenBeside_goesUp_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("pullsToo");
        // Six rows per writer: four plain changes, and two that also pull a change made on work.
        for (const QString &writer : {QStringLiteral("this connection"), QStringLiteral("another connection")}) {
            for (const QString &what :
                 {QStringLiteral("edit"), QStringLiteral("trash"), QStringLiteral("purge"), QStringLiteral("add")})
                QTest::newRow(qPrintable(writer + QStringLiteral(", ") + what)) << writer << what << false;
            // The sync first settles a change from the other computer: the rows it writes then are
            // not sent back, and the row written beside still is.
            for (const QString &what : {QStringLiteral("edit"), QStringLiteral("add")})
                QTest::newRow(qPrintable(writer + QStringLiteral(", ") + what + QStringLiteral(", pulling too")))
                    << writer << what << true;
        }
    }
    // A sync reads only the notes written since the last one where it can tell which they are; a
    // note written through another connection to the same diary (the command line, another
    // process) still goes up, and so does one written through the sync's own connection.
    void writtenBeside_goesUp()
    {
        QFETCH(QString, writer);
        QFETCH(QString, what);
        QFETCH(bool, pullsToo);
        const auto account = freshAccount();
        Device home(account, QStringLiteral("家里"));
        Device work(account, QStringLiteral("公司"));
        const int64_t first = home.add(QStringLiteral("一"), QStringLiteral("第一篇"));
        home.add(QStringLiteral("二"), QStringLiteral("第二篇"));
        home.sync();
        work.sync();
        home.sync(); // nothing new: the diary as read counts as agreed
        if (pullsToo) {
            // work edits 二 and sends it, so home's next sync also downloads a change.
            work.change(work.byTitle(QStringLiteral("二"))->id,
                        [](Note &n) { n.content = QStringLiteral("公司改过"); });
            QCOMPARE(work.sync().uploaded, 1);
        }
        // Opened only in the other-connection rows, on home's own database folder.
        AppDB beside;
        AppDB *db = &home.db;
        if (writer == QLatin1String("another connection")) {
            TestContext::await(beside.open(home.dir.filePath(QStringLiteral("databases"))));
            db = &beside;
        }
        // The change runs directly through the repository on the chosen connection's worker
        // thread, and it is awaited before home syncs.
        TestContext::await(db->worker().run([db, first, what] {
            NoteRepositoryImpl *repo = db->noteDao().noteRepository();
            if (what == QLatin1String("purge")) {
                repo->removeNow(first);
            } else if (what == QLatin1String("add")) {
                Note n;
                n.title = QStringLiteral("三");
                n.content = QStringLiteral("旁边写的");
                // freeIdNow supplies the id the new note is inserted under.
                n.id = repo->freeIdNow(n.id);
                repo->insertNow(n);
            } else if (auto n = repo->getByIdNow(first)) {
                if (what == QLatin1String("edit"))
                    n->content = QStringLiteral("旁边改过");
                else
                    n->isRemove = 1;
                repo->updateNow(*n);
            }
        }));
        beside.close();
        const SyncReport report = home.sync();
        // The change written beside is the one upload, whichever connection wrote it.
        QCOMPARE(report.uploaded, 1);
        QCOMPARE(report.downloaded, pullsToo ? 1 : 0);
        // A second sync sends nothing: neither the beside change nor the rows the pull wrote go up
        // again.
        QCOMPARE(home.sync().uploaded, 0);
        work.sync();
        QCOMPARE(work.contents(), home.contents());
        // Only work's edit changes 二; the change written beside never touches it.
        QCOMPARE(work.byTitle(QStringLiteral("二"))->content,
                 pullsToo ? QStringLiteral("公司改过") : QStringLiteral("第二篇"));
        // A purge leaves 二 alone, an add makes three notes, and an edit or trash keeps two.
        QCOMPARE(home.notes().size(), what == QLatin1String("purge") ? 1 : what == QLatin1String("add") ? 3 : 2);
    }

    // A first sync of more notes than a batch holds goes up as several batches, each recorded as it
    // goes; a computer joining settles them group by group and ends with the same diary.
    void largeDiary_boundedBatches_joinerGetsAll()
    {
        const auto account = freshAccount();
        Device home(account, QStringLiteral("家里"));
        Device work(account, QStringLiteral("公司"));
        const int64_t trip = home.addCategory(QStringLiteral("旅行"));
        // Ten more notes than two full batches hold.
        const int count = 2 * SyncFormat::batchItems + 10;
        home.onWorker([&home, trip, count] {
            // All the notes are inserted in one transaction on home's worker thread.
            home.db.getDB().transaction([&] {
                NoteRepositoryImpl *repo = home.db.noteDao().noteRepository();
                for (int i = 0; i < count; ++i) {
                    Note n;
                    n.title = QStringLiteral("第 %1 篇").arg(i);
                    n.content = QString(200, QChar(0x6587 + i % 7));
                    // Every third note goes into the category, and the rest into none.
                    n.categoryId = i % 3 == 0 ? trip : -1;
                    n.id = repo->freeIdNow(i + 1);
                    repo->insertNow(n);
                }
            });
        });
        home.addWithPicture(QStringLiteral("图"));
        const int before = int(m_apache.accessLog().size());
        // The count notes and two more items go up in one sync.
        QCOMPARE(home.sync().uploaded, count + 2);
        const QStringList moves =
            m_apache.accessLog().mid(before).filter(QRegularExpression(QStringLiteral("^MOVE .*/batches/tmp-")));
        // Each batch is written as a tmp- file and moved into place, so three moves mean three
        // batches.
        QCOMPARE(moves.size(), 3);
        // work receives the same number of items.
        QCOMPARE(work.sync().downloaded, count + 2);
        QCOMPARE(work.contents(), home.contents());
        // Nothing is left pending on home: every batch was recorded as sent.
        QCOMPARE(home.sync().uploaded, 0);
    }

    // After many batches a computer that has sent everything writes a compacted snapshot; a computer
    // joining later reads it and only the batches after it, and ends with the same notes, categories
    // and pictures as if it had read every batch.
    void snapshot_newComputerReadsItInsteadOfOldBatches()
    {
        const auto account = freshAccount();
        Device home(account, QStringLiteral("家里"));
        Device work(account, QStringLiteral("公司"));
        const int64_t trip = home.addCategory(QStringLiteral("旅行"));
        home.add(QStringLiteral("出发"), QStringLiteral("一"), trip);
        home.addWithPicture(QStringLiteral("海边"));
        // Sent in the first round, then purged, so the late computer must end without it as well.
        const int64_t gone = home.add(QStringLiteral("删掉的"), QStringLiteral("二"));
        home.sync();
        work.sync();
        home.purge(gone);
        const int64_t mine = home.add(QStringLiteral("家里的"), QStringLiteral("0"));
        const int64_t theirs = work.add(QStringLiteral("公司的"), QStringLiteral("0"));
        const int before = int(m_apache.accessLog().size());
        // Each round uploads one batch from each computer, so the loop writes about snapshotEvery
        // + 2 batches.
        for (int i = 1; i <= SyncFormat::snapshotEvery / 2 + 1; ++i) {
            home.change(mine, [i](Note &n) { n.content = QString::number(i); });
            work.change(theirs, [i](Note &n) { n.content = QString::number(i); });
            home.sync();
            work.sync();
        }
        // One more round after the loop, so each computer has everything the other sent.
        home.sync();
        work.sync();
        const QStringList written = m_apache.accessLog().mid(before);
        // A snapshot was placed through a tmp- file and answered 201.
        QVERIFY2(!written.filter(QRegularExpression(QStringLiteral("^MOVE .*/snapshots/tmp-.* 201$"))).isEmpty(),
                 qPrintable(written.join(QLatin1String(" | "))));
        // A change after the snapshot, which the late computer must read from a batch.
        work.change(theirs, [](Note &n) { n.content = QStringLiteral("快照之后"); });
        work.sync();

        Device late(account, QStringLiteral("新电脑"));
        const int joined = int(m_apache.accessLog().size());
        late.sync();
        const QStringList requests = m_apache.accessLog().mid(joined);
        const qsizetype batchesRead =
            requests.filter(QRegularExpression(QStringLiteral("^GET .*/batches/[0-9a-f]{32}-.* 200$"))).size();
        QVERIFY(!requests.filter(QRegularExpression(QStringLiteral("^GET .*/snapshots/.* 200$"))).isEmpty());
        // All the batches ever moved into this account's folder; the path filter keeps other
        // tests' folders out.
        const qsizetype batches =
            m_apache.accessLog()
                .filter(QRegularExpression(QStringLiteral("^MOVE .*/t%1/.*/batches/tmp-.* 201$").arg(m_account)))
                .size();
        // The late computer made fewer requests than half the number of batches, so it did not
        // read them one by one.
        QVERIFY2(requests.size() < batches / 2, qPrintable(requests.join(QLatin1String(" | "))));
        // It read fewer batches than a quarter of snapshotEvery.
        QVERIFY(batchesRead < SyncFormat::snapshotEvery / 4);
        // home picks up work's last change before the comparison.
        home.sync();
        QCOMPARE(late.contents(), home.contents());
        QCOMPARE(late.contents(), work.contents());
        // The late computer holds the same picture files as home.
        QCOMPARE(QDir(late.imageDir()).entryList(QDir::Files), QDir(home.imageDir()).entryList(QDir::Files));
        // The late computer's own edit still reaches the others.
        late.change(late.byTitle(QStringLiteral("出发"))->id,
                    [](Note &n) { n.content = QStringLiteral("新电脑改的"); });
        // late sends its edit, and home receives it.
        late.sync();
        home.sync();
        QCOMPARE(home.contents(), late.contents());
    }

    void threeDevices_randomScript_converge_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : {1u, 7u, 42u})
            QTest::addRow("seed %u", seed) << seed;
    }
    // Seeded random edits, trash, purges, categories and pictures on three computers, synced in
    // random order; after everyone syncs twice all hold the same, and every text ever written is in
    // a note or a conflict copy.
    void threeDevices_randomScript_converge()
    {
        QFETCH(quint32, seed);
        QRandomGenerator rng(seed);
        const auto account = freshAccount();
        // Named 甲, 乙 and 丙, all on the same folder.
        std::vector<std::unique_ptr<Device>> devices;
        for (const char *name : {"甲", "乙", "丙"})
            devices.push_back(std::make_unique<Device>(account, QString::fromUtf8(name)));
        // Per device, the texts written since its last sync (by local id): no sync may lose them.
        std::vector<QHash<int64_t, QString>> unsent(3);
        // Syncs device i, then checks that every text it wrote since its last sync is the content
        // of some note there, possibly a conflict copy, and then forgets those texts.
        const auto syncKeeps = [&](int i) {
            devices[i]->sync();
            QSet<QString> present;
            for (const Note &n : devices[i]->notes())
                present.insert(n.content);
            for (const QString &text : std::as_const(unsent[i]))
                QVERIFY2(present.contains(text), qPrintable(text));
            unsent[i].clear();
        };
        int counter = 0;
        // 150 random steps driven by the row's seed, so a failure repeats exactly.
        for (int step = 0; step < 150; ++step) {
            const int i = rng.bounded(3);
            Device &d = *devices[i];
            const QList<Note> notes = d.notes();
            // op 0 to 1 adds (as does any op on an empty diary), 2 to 4 edits, 5 toggles trash, 6
            // purges, 7 makes a category, and 8 to 9 sync.
            const int op = rng.bounded(10);
            const QString text = QStringLiteral("正文 %1-%2").arg(seed).arg(++counter);
            if (op < 2 || notes.isEmpty()) {
                QString content = text;
                // One add in four links a picture whose bytes are the note's own text.
                if (rng.bounded(4) == 0) {
                    const QString name = QStringLiteral("p%1.png").arg(counter);
                    QDir().mkpath(d.imageDir());
                    QFile f(QDir(d.imageDir()).filePath(name));
                    QVERIFY(f.open(QIODevice::WriteOnly));
                    f.write(text.toUtf8());
                    content += QStringLiteral("\n![](assets:///image/%1)").arg(name);
                }
                // Keyed by the local id that add returns.
                unsent[i].insert(d.add(QStringLiteral("标题 %1").arg(counter), content), content);
                continue;
            }
            const Note &n = notes[rng.bounded(int(notes.size()))];
            if (op < 5) {
                d.change(n.id, [&](Note &m) { m.content = text; });
                // Replaces any earlier unsent text of the note, since only the newest text must
                // survive.
                unsent[i].insert(n.id, text);
            } else if (op == 5) {
                // Flips the trash flag in either direction.
                d.change(n.id, [](Note &m) { m.isRemove = 1 - m.isRemove; });
            } else if (op == 6) {
                d.purge(n.id);
                // Purged text need not survive.
                unsent[i].remove(n.id);
            } else if (op == 7) {
                const int64_t c = d.addCategory(QStringLiteral("分类 %1").arg(counter));
                // Moves the note into the new category.
                d.change(n.id, [c](Note &m) { m.categoryId = c; });
            } else {
                syncKeeps(i);
            }
        }
        // Two rounds of all three devices, so every change reaches every device.
        for (int round = 0; round < 2; ++round)
            for (int i = 0; i < 3; ++i)
                syncKeeps(i);
        const QStringList first = devices[0]->contents();
        for (auto &d : devices)
            QCOMPARE(d->contents(), first);
        // Every picture a note links to is present with the bytes it was written with.
        for (auto &d : devices)
            for (const Note &n : d->notes())
                for (const QString &name : SyncDiary::pictureNames(n.content)) {
                    QFile f(QDir(d->imageDir()).filePath(name));
                    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(name));
                    // The content begins with the text the picture was written with, because the
                    // link is appended after it.
                    QVERIFY(n.content.startsWith(QString::fromUtf8(f.readAll())));
                }
    }
};

// Runs without a GUI, under a QCoreApplication.
QTEST_GUILESS_MAIN(TestSync)
#include "tst_sync.moc"
