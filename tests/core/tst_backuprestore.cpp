// Backup and restore chains against a real database and real folders: the round trip, the
// archive as written, hostile and broken input, one job at a time, and the picture swap.
#include "DiaryFiles.h"
#include "GateInterceptor.h"
#include "Records.h"
#include "TestContext.h"
#include "TestDataDir.h"
#include "app/AppContext.h"
#include "backup/AppArchive.h"
#include "backup/ArchiveSummary.h"
#include "backup/AssetSwap.h"
#include "backup/BackupError.h"
#include "backup/BackupJobRunner.h"
#include "backup/DataDump.h"
#include "backup/LocalManager.h"
#include "backup/ZipInterceptor.h"
#include "base/Clock.h"
#include "paths/AppPath.h"
#include "store/AppDB.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QRandomGenerator>
#include <QSemaphore>
#include <QStorageInfo>
#include <QtTest>

#include <optional>

using namespace DiaryFiles;

namespace {

// Describes one entry for writeZip: its name, its bytes and the external attributes to store. A
// value of 0 keeps QuaZip's default attributes.
struct ZipItem
{
    QString name;
    QByteArray data;
    quint32 externalAttr = 0;
};

// Writes `items` in the given order with UTF-8 names, so tests can build archives the backup code
// would never write. A failed QVERIFY here returns from this helper only; QtTest still records the
// failure for the running test.
void writeZip(const QString &path, const QList<ZipItem> &items)
{
    QuaZip zip(path);
    zip.setUtf8Enabled(true);
    QVERIFY(zip.open(QuaZip::mdCreate));
    for (const ZipItem &item : items) {
        QuaZipNewInfo info(item.name);
        if (item.externalAttr)
            info.externalAttr = item.externalAttr;
        QuaZipFile f(&zip);
        QVERIFY(f.open(QIODevice::WriteOnly, info));
        f.write(item.data);
        f.close();
    }
    zip.close();
}

// Returns pseudo-random bytes seeded with `size`, so a given size always gives the same content
// and pictures of different sizes differ.
QByteArray randomBytes(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    QRandomGenerator gen(size);
    for (char &c : b)
        c = char(gen.bounded(256));
    return b;
}

// Lists every entry name in the archive, including folder entries with their trailing slash.
QStringList entryNames(const QString &archive)
{
    QuaZip zip(archive);
    zip.setUtf8Enabled(true);
    zip.open(QuaZip::mdUnzip);
    return zip.getFileNameList();
}

// Returns the inflated bytes of the entry called `name`.
QByteArray entryData(const QString &archive, const QString &name)
{
    QuaZip zip(archive);
    zip.setUtf8Enabled(true);
    zip.open(QuaZip::mdUnzip);
    zip.setCurrentFile(name);
    QuaZipFile f(&zip);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The general-purpose flags and compression method of every local header, read from the raw bytes.
QList<QPair<quint16, quint16>> localHeaders(const QString &archive)
{
    QFile f(archive);
    f.open(QIODevice::ReadOnly);
    const QByteArray raw = f.readAll();
    QList<QPair<quint16, quint16>> out;
    const QByteArray sig("PK\x03\x04", 4);
    for (qsizetype at = raw.indexOf(sig); at >= 0; at = raw.indexOf(sig, at + 4)) {
        auto u16 = [&](int off) { return quint16(uchar(raw[at + off]) | (uchar(raw[at + off + 1]) << 8)); };
        out.append({u16(6), u16(8)});
    }
    return out;
}

} // namespace

class TestBackupRestore : public QObject
{
    Q_OBJECT

private:
    std::optional<TestDataDir> m_data;
    QList<Note> m_notes;
    QList<Category> m_categories;

    QString assets() const { return AppPath::getAssetsDir(); }
    QString outDir() const { return m_data->filePath(QStringLiteral("out")); }
    NoteDao &notes() { return TestContext::shared().db().noteDao(); }
    CategoryDao &categories() { return TestContext::shared().db().categoryDao(); }

    // Live tables and pictures as they are now.
    struct Snapshot
    {
        // Trash rows are kept apart from live rows, so a restore that moved a trashed note into
        // the live list would show up as a difference.
        QList<Json> live, trash, categories;
        QMap<QString, QByteArray> pictures;
        bool operator==(const Snapshot &) const = default;
    };
    Snapshot snapshot()
    {
        return {rows(notes().getByTimeDesc().result()), rows(notes().getTrash().result()),
                rows(categories().getByTimeDesc().result()), tree(assets())};
    }

    void fillDiary();
    QString backupNow();
    // A restore of `file` by the local manager, started.
    static QFuture<InterceptorResp> startRestore(const QString &file);
    // An archive of one picture and the dump, named `name` in the out folder.
    QString dumpArchive(const QString &name, const QByteArray &dump, const QByteArray &picture);
    // The error a restore of `file` failed with, or nothing when it succeeded.
    std::optional<BackupError> restoreFailure(const QString &file);
    void restoreExpectingFailure(const QString &file, BackupError::Kind kind);

private slots:
    void init();
    void cleanup();

    void roundTrip_restoresEveryFieldAndPictureByte();
    void backup_archiveLayout();
    void backup_withoutAssets_holdsOnlyTheDumpAndEmptyFiles();
    void backup_intoMissingFolder_failsAndLeavesNothing();
    void backup_whenFinalNameIsTaken_leavesNoPartialFile();
    void backup_sameMinute_neverReplacesAnArchive();
    void summary_countsWithoutRestoring_data();
    void summary_countsWithoutRestoring();
    void restore_oversizedRowOrDump_isRefusedAndChangesNothing_data();
    void restore_oversizedRowOrDump_isRefusedAndChangesNothing();
    void restore_entryOrderDoesNotMatter();
    void restore_hostileOrBrokenArchive_leavesEverythingUnchanged_data();
    void restore_hostileOrBrokenArchive_leavesEverythingUnchanged();
    void restore_damagedDumpEntry_leavesEverythingUnchanged_data();
    void restore_damagedDumpEntry_leavesEverythingUnchanged();
    void restore_rowTheDatabaseRefuses_stopsReadingAndChangesNothing();
    void restore_bareJson_replacesTablesAndKeepsPictures();
    void restore_badJsonRow_leavesTablesUnchanged_data();
    void restore_badJsonRow_leavesTablesUnchanged();
    void restore_archiveWithoutPictures_leavesNoAssetsFolder();
    void chain_secondJobWhileOneRuns_isRefused();
    void assetSwap_fromAnotherVolume_copiesAndRollsBack();
    void assetSwap_unjournaledLeftovers_keepEveryPicture();
};

void TestBackupRestore::init()
{
    m_data.emplace();
    QVERIFY(m_data->isValid());
    TestContext::shared().db().open(AppPath::getDatabaseDir()).waitForFinished();
    // Reset to 0 at the start and end of each test, so a limit set by one data row never reaches
    // another.
    AppArchive::setInflateLimit(0);
    QDir().mkpath(outDir());
}

void TestBackupRestore::cleanup()
{
    TestContext::shared().db().close();
    AppArchive::setInflateLimit(0);
    Clock::reset();
    m_data.reset();
}

void TestBackupRestore::fillDiary()
{
    // Note 1 holds CJK text, quotes, backslashes, CR LF, a tab, emoji and a picture link. Note 2
    // has non-default values in its optional fields, and note 3 has an empty title and content. A
    // fourth note goes into the trash. Two categories follow, one with a cover path and one
    // without.
    m_notes = {
        Records::note(1700000000000123, 1700000000000124, QStringLiteral("中文标题 \"引号\" back\\slash"),
                      QStringLiteral("第一行\n第二行\r\n\t😀🎉 \\\" ![](assets:///image/a.png)")),
        Records::note(253402300799000, 253402300799001, QStringLiteral("far future"), QStringLiteral("64-bit time")),
        Records::note(5, 6, QStringLiteral(""), QStringLiteral("")),
    };
    m_notes[1].categoryId = 42;
    m_notes[1].mood = QStringLiteral("MOOD_ANGRY");
    m_notes[1].moodLevel = QStringLiteral("HIGH");
    m_notes[1].weather = 9;
    m_notes[1].weatherLevel = 2;
    m_notes[1].location = QStringLiteral("上海 \"外滩\"");
    m_categories = {
        Records::category(42, 42, QStringLiteral("旅行"), AppPath::getAssetsDir() + QStringLiteral("image/cover.png")),
        Records::category(43, 43, QStringLiteral("no cover"), QString())};
    for (const Note &n : m_notes)
        notes().insert(n).waitForFinished();
    notes()
        .insert(Records::note(77, 78, QStringLiteral("in the trash"), QStringLiteral("gone"), -1, 1))
        .waitForFinished();
    for (const Category &c : m_categories)
        categories().insert(c).waitForFinished();

    // Gives every picture the same fixed modification time so the archive's entry time can be
    // compared. Its seconds value is even, which a ZIP entry time, stored in two-second steps,
    // keeps exactly.
    const QDateTime when(QDate(2021, 3, 4), QTime(5, 6, 8));
    writeFile(assets() + QStringLiteral("image/a.png"), randomBytes(150000), when);
    writeFile(assets() + QStringLiteral("image/cover.png"), randomBytes(3000), when);
    writeFile(assets() + QStringLiteral("image/nested/深层/b.jpg"), randomBytes(70001), when);
    writeFile(assets() + QStringLiteral("image/empty.bin"), QByteArray(), when);
    // Three names end in ".DS_Store": one at the root, one nested, and x.DS_Store, which only ends
    // the same way. The round trip expects none of them back, and the summary's picture count of 4
    // leaves them out.
    writeFile(assets() + QStringLiteral(".DS_Store"), "finder");
    writeFile(assets() + QStringLiteral("image/nested/.DS_Store"), "finder");
    writeFile(assets() + QStringLiteral("image/x.DS_Store"), "ends the same");
}

// Asks for a name in the out folder and returns the path the backup reports under archiveKey().
// That path can differ from the one asked for when the name is taken, as in backup_sameMinute.
QString TestBackupRestore::backupNow()
{
    AssetItem item;
    item.backupInfo.backupZipPath = LocalManager::zipPathIn(outDir());
    LocalManager manager(TestContext::jobs(), TestContext::tables());
    return TestContext::await(manager.backup(item)).data.value(ZipInterceptor::archiveKey()).toString();
}

QFuture<InterceptorResp> TestBackupRestore::startRestore(const QString &file)
{
    AssetItem item;
    item.localPath = file;
    LocalManager manager(TestContext::jobs(), TestContext::tables());
    return manager.restore(item);
}

// Writes the picture entry before data.json, so each restore of these archives also checks that
// the dump need not come first.
QString TestBackupRestore::dumpArchive(const QString &name, const QByteArray &dump, const QByteArray &picture)
{
    const QString archive = outDir() + QLatin1Char('/') + name;
    writeZip(archive,
             {{QStringLiteral("backup/files/image/p.png"), picture}, {QStringLiteral("backup/data.json"), dump}});
    return archive;
}

std::optional<BackupError> TestBackupRestore::restoreFailure(const QString &file)
{
    try {
        TestContext::await(startRestore(file));
    } catch (const BackupError &e) {
        // Only BackupError is caught; any other exception escapes to the test.
        return e;
    }
    return std::nullopt;
}

void TestBackupRestore::restoreExpectingFailure(const QString &file, BackupError::Kind kind)
{
    const std::optional<BackupError> failure = restoreFailure(file);
    QVERIFY2(failure, "the restore succeeded");
    QCOMPARE(failure->kind(), kind);
}

void TestBackupRestore::roundTrip_restoresEveryFieldAndPictureByte()
{
    fillDiary();
    const Snapshot before = snapshot();
    QCOMPARE(before.live.size(), 3);
    QCOMPARE(before.trash.size(), 1);
    const QString archive = backupNow();
    QVERIFY(QFileInfo(archive).isFile());

    // Change everything, then restore.
    notes().restore({Records::note(9, 10, QStringLiteral("later"), QStringLiteral("x"))}).waitForFinished();
    categories().restore({}).waitForFinished();
    QVERIFY(QFile::remove(assets() + QStringLiteral("image/a.png")));
    writeFile(assets() + QStringLiteral("image/new.png"), "new");

    AssetItem item;
    item.localPath = archive;
    LocalManager manager(TestContext::jobs(), TestContext::tables());
    TestContext::await(manager.restore(item));

    const Snapshot after = snapshot();
    QCOMPARE(after.live, before.live);
    QCOMPARE(after.categories, before.categories);
    QCOMPARE(after.trash, before.trash); // the note in the trash comes back into the trash
    // The three ".DS_Store"-named files are not restored, so they are removed from the expected
    // pictures.
    QMap<QString, QByteArray> expected = before.pictures;
    expected.remove(QStringLiteral(".DS_Store"));
    expected.remove(QStringLiteral("image/nested/.DS_Store"));
    expected.remove(QStringLiteral("image/x.DS_Store"));
    QCOMPARE(after.pictures, expected);
    // Nothing is left beside the assets folder.
    QCOMPARE(QDir(AppPath::getDocumentDir()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("assets")});
}

void TestBackupRestore::backup_archiveLayout()
{
    // Fixes the clock at 14:30:12 so the archive name is known in advance: the name carries the
    // minute and drops the seconds.
    Clock::setFixed(QDateTime(QDate(2023, 5, 1), QTime(14, 30, 12)).toMSecsSinceEpoch());
    fillDiary();
    const QString archive = backupNow();
    QCOMPARE(QFileInfo(archive).fileName(), QStringLiteral("2023-05-01-14-30-backup.zip"));
    // Nothing but the archive in the target folder.
    QCOMPARE(QDir(outDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(archive).fileName()});

    // Expects ten entries: five folder entries, each with its trailing slash, and five files,
    // namely data.json and the four pictures. The ".DS_Store"-named files are not archived.
    QStringList names = entryNames(archive);
    names.sort();
    QCOMPARE(names, (QStringList{"backup/", "backup/data.json", "backup/files/", "backup/files/image/",
                                 "backup/files/image/a.png", "backup/files/image/cover.png",
                                 "backup/files/image/empty.bin", "backup/files/image/nested/",
                                 "backup/files/image/nested/深层/", "backup/files/image/nested/深层/b.jpg"}));

    const auto headers = localHeaders(archive);
    QCOMPARE(headers.size(), names.size());
    // Bit 11 of the flags marks the entry name as UTF-8, which the folder name with CJK characters
    // needs.
    for (const auto &[flags, method] : headers)
        QVERIFY2(flags & 0x0800, "general-purpose bit 11 is not set");
    int deflated = 0;
    for (const auto &h : headers)
        deflated += h.second == 8 ? 1 : 0;
    // Method 8 is deflate. The five file entries, the empty one included, are compressed; the five
    // folder entries are not.
    QCOMPARE(deflated, 5); // every file entry

    QuaZip zip(archive);
    zip.setUtf8Enabled(true);
    QVERIFY(zip.open(QuaZip::mdUnzip));
    QVERIFY(zip.setCurrentFile(QStringLiteral("backup/files/image/nested/深层/b.jpg")));
    QuaZipFileInfo64 info;
    zip.getCurrentFileInfo(&info);
    // The entry keeps the modification time that fillDiary gave the picture.
    QCOMPARE(info.dateTime, QDateTime(QDate(2021, 3, 4), QTime(5, 6, 8)));

    const QByteArray text = entryData(archive, QStringLiteral("backup/data.json"));
    // The dump is compact: parsing it and dumping it again gives the same bytes.
    QCOMPARE(text, QByteArray::fromStdString(Json::parse(text.toStdString()).dump()));
    const Json root = Json::parse(text.toStdString());
    QCOMPARE(root["platform"].get<std::string>(), std::string("linux"));
    const Json &noteData = root["tables"][0]["data"];
    QCOMPARE(noteData.size(), size_t(4));                                  // the live notes, then the trash
    QCOMPARE(noteData[0]["id"].get<int64_t>(), int64_t(1700000000000123)); // newest first
    QCOMPARE(noteData[3]["title"].get<std::string>(), std::string("in the trash"));
    QCOMPARE(noteData[3]["isRemove"].get<int>(), 1);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(noteData[i]["isRemove"].get<int>(), 0);
    QCOMPARE(root["tables"][1]["data"].size(), size_t(2));
}

void TestBackupRestore::backup_sameMinute_neverReplacesAnArchive()
{
    Clock::setFixed(QDateTime(QDate(2023, 5, 1), QTime(14, 30, 12)).toMSecsSinceEpoch());
    fillDiary();
    const QString first = outDir() + QStringLiteral("/2023-05-01-14-30-backup.zip");
    QCOMPARE(backupNow(), first);
    QFile firstFile(first);
    QVERIFY(firstFile.open(QIODevice::ReadOnly));
    const QByteArray firstBytes = firstFile.readAll();
    firstFile.close();
    const qint64 firstInode = QFileInfo(first).lastModified().toMSecsSinceEpoch();

    // A fifth note makes the later archives differ from the first.
    notes().insert(Records::note(90, 91, QStringLiteral("second"), QStringLiteral("x"))).waitForFinished();
    // Within the same minute, each new backup takes the next free numbered name, -2 and then -3.
    // The first archive keeps its bytes and its modification time.
    QCOMPARE(backupNow(), outDir() + QStringLiteral("/2023-05-01-14-30-2-backup.zip"));
    QCOMPARE(backupNow(), outDir() + QStringLiteral("/2023-05-01-14-30-3-backup.zip"));

    QStringList names = QDir(outDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    QCOMPARE(names, (QStringList{"2023-05-01-14-30-2-backup.zip", "2023-05-01-14-30-3-backup.zip",
                                 "2023-05-01-14-30-backup.zip"}));
    QVERIFY(firstFile.open(QIODevice::ReadOnly));
    QCOMPARE(firstFile.readAll(), firstBytes);
    QCOMPARE(QFileInfo(first).lastModified().toMSecsSinceEpoch(), firstInode);
    // The later archive holds the later diary.
    const Json later = Json::parse(
        entryData(outDir() + QStringLiteral("/2023-05-01-14-30-2-backup.zip"), QStringLiteral("backup/data.json"))
            .toStdString());
    // Expects five notes: the four from fillDiary and note 90.
    QCOMPARE(later["tables"][0]["data"].size(), size_t(5));
}

void TestBackupRestore::summary_countsWithoutRestoring_data()
{
    QTest::addColumn<QByteArray>("dump");
    QTest::addColumn<QString>("expected");
    // These rows list their keys in no record order and leave out weatherLevel and moodLevel,
    // which are optional.
    const QByteArray note0 = R"({"contentType":2,"mood":"M","time":3,"isRemove":0,"location":"","weather":1,)"
                             R"("categoryId":-1,"content":"c","title":"t","id":8})";
    const QByteArray note1 = R"({"contentType":2,"mood":"M","time":4,"isRemove":1,"location":"","weather":1,)"
                             R"("categoryId":-1,"content":"c","title":"t","id":9})";
    QByteArray note2 = note0;
    note2.replace(R"("id":8)", R"("id":10)");
    const QByteArray category =
        R"({"id":1,"categoryName":"n","categoryCover":"","categoryDesc":"","noteCount":0,"bgColor":0,)"
        R"("isDefault":0,"isLock":0,"time":1,"parentCategoryId":0})";
    // The archive holds notes 8 and 10 as live, note 9 in the trash, one category and one picture.
    // The current diary from fillDiary holds three live notes, one in the trash, two categories
    // and four pictures, the ".DS_Store"-named files not counted.
    QTest::addRow("live, trash and categories")
        << (R"({"version":2,"tables":[{"name":"note","data":[)" + note0 + "," + note1 + "," + note2 +
            R"(]},{"name":"category","data":[)" + category + "]}]}")
        << QStringLiteral("备份（2023-05-01 14:30）含 2 篇日记、回收站 1 篇、1 个分类、1 张图片；"
                          "将替换当前的 3 篇日记、回收站 1 篇、2 个分类、4 张图片。");
    // This dump has no trashed rows and no version key, yet the summary still reports a trash
    // count of 0.
    QTest::addRow("no trash rows (an earlier writer)")
        << (R"({"tables":[{"name":"note","data":[)" + note0 + R"(]},{"name":"category","data":[]}]})")
        << QStringLiteral("备份（2023-05-01 14:30）含 1 篇日记、回收站 0 篇、0 个分类、1 张图片；"
                          "将替换当前的 3 篇日记、回收站 1 篇、2 个分类、4 张图片。");
}

void TestBackupRestore::summary_countsWithoutRestoring()
{
    QFETCH(QByteArray, dump);
    QFETCH(QString, expected);
    fillDiary();
    const QString archive = dumpArchive(QStringLiteral("2023-05-01-14-30-backup.zip"), dump, "picture");
    const Snapshot before = snapshot();
    // describe() reads the archive and the current tables and pictures without changing them, as
    // the check on the live rows that follows shows.
    QCOMPARE(ArchiveSummary::describe(TestContext::tables(), archive, assets()).result(), expected);
    QCOMPARE(snapshot().live, before.live); // nothing was restored
    // What the summary counted is what a restore then holds.
    TestContext::await(startRestore(archive));
    const ArchiveSummary summary = ArchiveSummary::read(archive);
    QCOMPARE(summary.counts.notes, notes().countLive().result());
    QCOMPARE(summary.counts.trash, notes().countTrash().result());
    QCOMPARE(summary.counts.categories, categories().count().result());
}

void TestBackupRestore::restore_oversizedRowOrDump_isRefusedAndChangesNothing_data()
{
    QTest::addColumn<QByteArray>("dump");
    QTest::addColumn<int>("kind");
    // `big` is one byte over the row text limit. `half` is used for two fields of one row: each
    // field stays under the limit, while their sum, 2 × (limit / 2 + 1), is always over it.
    const QByteArray big(DataDump::maxRowTextBytes + 1, 'a');
    const QByteArray half(DataDump::maxRowTextBytes / 2 + 1, 'b');
    const QByteArray head = R"({"tables":[{"name":"note","data":[{"contentType":2,"mood":"M","time":3,)"
                            R"("isRemove":0,"location":"","weather":1,"categoryId":-1,"id":8,)";
    QTest::addRow("one huge content") << (head + R"("title":"t","content":")" + big + R"("}]}]})")
                                      << int(BackupError::Kind::RowTooLarge);
    QTest::addRow("two halves in one row") << (head + R"("title":")" + half + R"(","content":")" + half + R"("}]}]})")
                                           << int(BackupError::Kind::RowTooLarge);
    // The rows of a table whose name comes last are held until the name is read; the size limit
    // applies to them all the same.
    QTest::addRow("held table, data before name")
        << (R"({"tables":[{"data":[{"contentType":2,"mood":"M","time":3,"isRemove":0,"location":"","weather":1,)"
            R"("categoryId":-1,"id":8,"title":"t","content":")" +
            big + R"("}],"name":"note"}]})")
        << int(BackupError::Kind::RowTooLarge);
}

void TestBackupRestore::restore_oversizedRowOrDump_isRefusedAndChangesNothing()
{
    QFETCH(QByteArray, dump);
    QFETCH(int, kind);
    fillDiary();
    const Snapshot before = snapshot();
    const QString archive = dumpArchive(QStringLiteral("big.zip"), dump, "picture");
    restoreExpectingFailure(archive, BackupError::Kind(kind));
    const Snapshot after = snapshot();
    QCOMPARE(after.live, before.live);
    QCOMPARE(after.trash, before.trash);
    QCOMPARE(after.categories, before.categories);
    QCOMPARE(after.pictures, before.pictures);
    // A second restore of the same archive is refused again; here only the text that
    // BackupError::describe gives for it is checked.
    const std::optional<BackupError> failure = restoreFailure(archive);
    QVERIFY(failure);
    QCOMPARE(BackupError::describe(*failure), QStringLiteral("备份中有一篇日记的文字超过 16 MB，未做任何更改"));
}

void TestBackupRestore::backup_withoutAssets_holdsOnlyTheDumpAndEmptyFiles()
{
    // No fillDiary runs here. With empty tables and no assets folder, the archive still holds the
    // backup/ and backup/files/ folder entries and a dump with two empty data arrays.
    const QString archive = backupNow();
    QStringList names = entryNames(archive);
    names.sort();
    QCOMPARE(names, (QStringList{"backup/", "backup/data.json", "backup/files/"}));
    const Json root = Json::parse(entryData(archive, QStringLiteral("backup/data.json")).toStdString());
    QCOMPARE(root["tables"][0]["data"], Json::array());
    QCOMPARE(root["tables"][1]["data"], Json::array());
}

void TestBackupRestore::backup_intoMissingFolder_failsAndLeavesNothing()
{
    fillDiary();
    AssetItem item;
    // The missing folder is not created: the backup fails with NotWritable and leaves no folder
    // behind.
    item.backupInfo.backupZipPath = outDir() + QStringLiteral("/missing/x-backup.zip");
    LocalManager manager(TestContext::jobs(), TestContext::tables());
    try {
        TestContext::await(manager.backup(item));
        QFAIL("the backup succeeded");
    } catch (const BackupError &e) {
        QCOMPARE(e.kind(), BackupError::Kind::NotWritable);
        QVERIFY(BackupError::describe(e).startsWith(QStringLiteral("所选文件夹不可写")));
    }
    QVERIFY(!QFileInfo::exists(outDir() + QStringLiteral("/missing")));
}

void TestBackupRestore::backup_whenFinalNameIsTaken_leavesNoPartialFile()
{
    fillDiary();
    Clock::setFixed(QDateTime(QDate(2023, 5, 1), QTime(14, 30)).toMSecsSinceEpoch());
    // A folder under the archive's name stays as it is: the archive takes the next name.
    QVERIFY(QDir().mkpath(outDir() + QStringLiteral("/2023-05-01-14-30-backup.zip")));
    QCOMPARE(backupNow(), outDir() + QStringLiteral("/2023-05-01-14-30-2-backup.zip"));
    QStringList names = QDir(outDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    QCOMPARE(names, (QStringList{"2023-05-01-14-30-2-backup.zip", "2023-05-01-14-30-backup.zip"}));
    QVERIFY(QFileInfo(outDir() + QStringLiteral("/2023-05-01-14-30-backup.zip")).isDir());

    // A name outside the archive names is never replaced: the backup fails and leaves nothing.
    writeFile(outDir() + QStringLiteral("/mine.zip"), "not to be replaced");
    AssetItem item;
    item.backupInfo.backupZipPath = outDir() + QStringLiteral("/mine.zip");
    LocalManager manager(TestContext::jobs(), TestContext::tables());
    QVERIFY_THROWS_EXCEPTION(BackupError, TestContext::await(manager.backup(item)));
    QFile mine(outDir() + QStringLiteral("/mine.zip"));
    QVERIFY(mine.open(QIODevice::ReadOnly));
    QCOMPARE(mine.readAll(), QByteArray("not to be replaced"));
    // Expects three entries: the folder, the -2 archive and mine.zip; no partial archive is left.
    QCOMPARE(QDir(outDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 3);
}

void TestBackupRestore::restore_entryOrderDoesNotMatter()
{
    // The category table comes first and lists "data" before "name". The note row omits
    // weatherLevel and moodLevel, and moodLevel is expected to read back as "LOW".
    const QByteArray dump = R"({"tables":[{"data":[],"name":"category"},{"name":"note","data":[{"contentType":2,)"
                            R"("mood":"M","time":3,"isRemove":0,"location":"","weather":1,"categoryId":-1,)"
                            R"("content":"c","title":"t","id":8}]}]})";
    TestContext::await(startRestore(dumpArchive(QStringLiteral("shuffled.zip"), dump, "picture")));
    const QList<Note> live = notes().getByTimeDesc().result();
    QCOMPARE(live.size(), 1);
    QCOMPARE(live[0].id, int64_t(8));
    QCOMPARE(live[0].moodLevel, QStringLiteral("LOW"));
    // No fillDiary ran, so the restored picture is the only file in the assets folder.
    QCOMPARE(tree(assets()), (QMap<QString, QByteArray>{{QStringLiteral("image/p.png"), "picture"}}));
}

void TestBackupRestore::restore_hostileOrBrokenArchive_leavesEverythingUnchanged_data()
{
    QTest::addColumn<QList<ZipItem>>("items");
    QTest::addColumn<QByteArray>("rawFile"); // written as is instead of a zip when not empty
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<int>("kind");

    const QByteArray goodDump = R"({"version":2,"platform":"linux","tables":[{"name":"note","data":[]},)"
                                R"({"name":"category","data":[]}]})";
    const ZipItem dumpEntry{QStringLiteral("backup/data.json"), goodDump};
    const ZipItem picture{QStringLiteral("backup/files/image/p.png"), "evil picture"};
    // Each row carries the entries, a raw file, an inflation limit and the expected error kind.
    // The limit defaults to 0, the same value that init and cleanup set.
    auto add = [&](const char *name, QList<ZipItem> items, BackupError::Kind kind, qint64 limit = 0,
                   const QByteArray &raw = {}) { QTest::addRow("%s", name) << items << raw << limit << int(kind); };
    add("not a zip", {}, BackupError::Kind::NotArchive, 0, "this is not a zip archive at all");
    // Eleven bytes: a local header signature followed by garbage.
    add("zip signature only", {}, BackupError::Kind::NotArchive, 0, QByteArray("PK\x03\x04garbage", 11));
    add("no data.json", {picture, {QStringLiteral("backup/files/"), {}}}, BackupError::Kind::NoDump);
    // The dump is looked up only at backup/data.json; one at the archive's root is not taken.
    add("data.json elsewhere", {{QStringLiteral("data.json"), goodDump}, picture}, BackupError::Kind::NoDump);
    add("dot-dot entry", {dumpEntry, {QStringLiteral("backup/../../../evil.txt"), "x"}},
        BackupError::Kind::UnsafeArchive);
    add("absolute entry", {dumpEntry, {QStringLiteral("/tmp/orvalen-evil.txt"), "x"}},
        BackupError::Kind::UnsafeArchive);
    add("drive letter entry", {dumpEntry, {QStringLiteral("C:/evil.txt"), "x"}}, BackupError::Kind::UnsafeArchive);
    add("backslash entry", {dumpEntry, {QStringLiteral("backup\\..\\..\\evil.txt"), "x"}},
        BackupError::Kind::UnsafeArchive);
    // The high 16 bits of the external attributes hold the Unix mode; 0120777 is a symbolic link
    // with all permission bits set.
    add("symlink entry", {dumpEntry, {QStringLiteral("backup/files/link"), "/etc/passwd", 0120777u << 16}},
        BackupError::Kind::UnsafeArchive);
    // Four MiB of zero bytes deflate to very little, yet inflate beyond the 1 MiB limit this row
    // sets.
    add("oversize inflation", {dumpEntry, {QStringLiteral("backup/files/big.bin"), QByteArray(4 << 20, '\0')}},
        BackupError::Kind::TooLarge, 1 << 20);
    add("bad note row",
        {{QStringLiteral("backup/data.json"), R"({"tables":[{"name":"note","data":[{"id":1.0}]}]})"}, picture},
        BackupError::Kind::BadDump);
    add("bad category row after good notes",
        {{QStringLiteral("backup/data.json"),
          R"({"tables":[{"name":"note","data":[]},{"name":"category","data":[{"id":"1"}]}]})"},
         picture},
        BackupError::Kind::BadDump);
    add("data.json not JSON", {{QStringLiteral("backup/data.json"), "{"}, picture}, BackupError::Kind::BadDump);
}

void TestBackupRestore::restore_hostileOrBrokenArchive_leavesEverythingUnchanged()
{
    QFETCH(QList<ZipItem>, items);
    QFETCH(QByteArray, rawFile);
    QFETCH(qint64, limit);
    QFETCH(int, kind);

    fillDiary();
    // An earlier restore left a data.json in the unzip folder: it must not be picked up.
    writeFile(AppPath::getUnzipDir() + QStringLiteral("backup/data.json"), "{\"tables\":[]}");
    const Snapshot before = snapshot();
    const QString file = outDir() + QStringLiteral("/hostile.zip");
    if (!rawFile.isEmpty())
        writeFile(file, rawFile);
    else
        writeZip(file, items);
    // Applies the row's limit; init and cleanup set it back to 0.
    AppArchive::setInflateLimit(limit);

    // The failure kind must match, and the tables and every picture, the stale unzip file aside,
    // must be exactly as before.
    restoreExpectingFailure(file, BackupError::Kind(kind));
    QCOMPARE(snapshot(), before);
    // None of the escaping entry names may have written a file: not the absolute path, not a file
    // in the data directory, not one under its tmp folder.
    QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/orvalen-evil.txt")));
    QVERIFY(!QFileInfo::exists(m_data->filePath(QStringLiteral("evil.txt"))));
    QVERIFY(!QFileInfo::exists(m_data->filePath(QStringLiteral("tmp/evil.txt"))));
}

void TestBackupRestore::restore_damagedDumpEntry_leavesEverythingUnchanged_data()
{
    QTest::addColumn<int>("method"); // of the dump entry: 0 stored, Z_DEFLATED
    QTest::addColumn<QString>("damage");

    // The dump is parsed as it inflates: these faults come to light only once its rows were read
    // (a wrong CRC-32 at its end) or from inside the stream (a deflate block that cannot be read).
    QTest::addRow("one byte of the text changed, stored") << 0 << QStringLiteral("text");
    QTest::addRow("one byte of the text changed, deflated") << int(Z_DEFLATED) << QStringLiteral("text");
    QTest::addRow("wrong CRC-32, deflated") << int(Z_DEFLATED) << QStringLiteral("crc");
    QTest::addRow("invalid deflate block") << int(Z_DEFLATED) << QStringLiteral("block");
}

void TestBackupRestore::restore_damagedDumpEntry_leavesEverythingUnchanged()
{
    QFETCH(int, method);
    QFETCH(QString, damage);

    fillDiary();
    const Snapshot before = snapshot();
    // A sound dump of other notes: were it accepted, the tables would change.
    const QByteArray dump =
        R"({"version":2,"platform":"linux","tables":[{"name":"note","data":[{"id":8,"title":"t","content":)"
        R"("Sound text Sound text Sound text Sound text","categoryId":-1,"weather":1,"weatherLevel":0,)"
        R"("location":"","isRemove":0,"time":3,"mood":"M","moodLevel":"LOW","contentType":2}]},)"
        R"({"name":"category","data":[]}]})";
    const QString file = outDir() + QStringLiteral("/damaged.zip");
    {
        // Built by hand so the dump entry can be stored or deflated as the row asks; the picture
        // entry comes first.
        QuaZip zip(file);
        QVERIFY(zip.open(QuaZip::mdCreate));
        QuaZipFile picture(&zip);
        QVERIFY(picture.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("backup/files/image/p.png"))));
        picture.write("new picture");
        picture.close();
        QuaZipFile entry(&zip);
        QVERIFY(
            entry.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("backup/data.json")), nullptr, 0, method));
        entry.write(dump);
        entry.close();
        zip.close();
        QCOMPARE(zip.getZipError(), ZIP_OK);
    }
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    f.close();
    // The local header of the dump entry: its CRC-32 at 14, name length at 26, extra length at 28.
    const QByteArray name("backup/data.json");
    const qsizetype nameAt = bytes.indexOf(name);
    // The name starts 30 bytes after the local header signature, so `header` is the signature's
    // offset. The first match is the local header, because local headers come before the central
    // directory.
    const qsizetype header = nameAt - 30;
    QVERIFY(nameAt > 30 && bytes.mid(header, 4) == QByteArray("PK\x03\x04", 4));
    const auto le16 = [&](qsizetype at) { return int(quint8(bytes[at])) | int(quint8(bytes[at + 1])) << 8; };
    // The entry data follow the name and the extra field; in the stored case they are the dump's
    // own bytes.
    const qsizetype dataAt = nameAt + name.size() + le16(header + 28);
    if (damage == QLatin1String("text")) {
        // Without compression the change leaves valid JSON: only the CRC-32 can tell. Deflated,
        // a change of the literal bytes shows up one way or the other.
        if (method == 0) {
            const qsizetype at = bytes.indexOf("Sound text", dataAt);
            QVERIFY(at > 0);
            // "Sound text" becomes "Round text": still valid JSON of the same length, so only the
            // CRC-32 check can refuse it.
            bytes[at] = 'R';
        } else {
            // Flips bit 4 of the sixth byte of the deflate stream.
            bytes[dataAt + 5] = char(bytes[dataAt + 5] ^ 0x10);
        }
    } else if (damage == QLatin1String("crc")) {
        // Both copies of the CRC-32, in the local header and in the central directory, agree.
        const qsizetype central = bytes.indexOf(name, dataAt) - 46;
        QVERIFY(central > dataAt && bytes.mid(central, 4) == QByteArray("PK\x01\x02", 4));
        bytes[header + 14] = char(bytes[header + 14] ^ 0x01);
        bytes[central + 16] = char(bytes[central + 16] ^ 0x01);
    } else {
        bytes[dataAt] = char(0x07); // a last block of the reserved type 3
    }
    writeFile(file, bytes);

    const std::optional<BackupError> failure = restoreFailure(file);
    QVERIFY2(failure, "the restore succeeded");
    // A deflated change may also surface as text that is no longer JSON.
    QVERIFY2(failure->kind() == BackupError::Kind::NotArchive ||
                 (damage == QLatin1String("text") && method != 0 && failure->kind() == BackupError::Kind::BadDump),
             qPrintable(failure->message()));
    QCOMPARE(snapshot(), before);
    // No staging or journal entry is left beside the assets folder.
    QCOMPARE(QDir(AppPath::getDocumentDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("assets")});
}

void TestBackupRestore::restore_rowTheDatabaseRefuses_stopsReadingAndChangesNothing()
{
    fillDiary();
    const Snapshot before = snapshot();
    // Every row is sound on its own, but the second repeats the first one's id: the insert fails
    // while thousands of rows are still to be read, more than are ever queued for the database.
    QByteArray dump = R"({"version":2,"platform":"linux","tables":[{"name":"note","data":[)";
    // Ids come from qMax(1, i): rows 1 and 2 both get id 1, and rows 3 to 5000 get ids 2 to 4999.
    for (int i = 0; i < 5000; ++i) {
        if (i > 0)
            dump += ',';
        dump += QStringLiteral(R"({"id":%1,"title":"t","content":"c","categoryId":-1,"weather":1,"weatherLevel":0,)"
                               R"("location":"","isRemove":0,"time":3,"mood":"M","moodLevel":"LOW","contentType":2})")
                    .arg(qMax(1, i))
                    .toUtf8();
    }
    dump += R"(]},{"name":"category","data":[]}]})";
    QFuture<InterceptorResp> restore =
        startRestore(dumpArchive(QStringLiteral("repeated-id.zip"), dump, "new picture"));
    // Were the reading side left waiting for room, the job would never end.
    QVERIFY(QTest::qWaitFor([&] { return restore.isFinished(); }, 120000));
    try {
        TestContext::await(restore);
        QFAIL("the restore succeeded");
    } catch (const BackupError &e) {
        QCOMPARE(e.kind(), BackupError::Kind::BadDump);
        // The message names the row by its 1-based position: row 2, the first row that repeats an
        // id.
        QVERIFY2(e.message().startsWith(QStringLiteral("note row 2: ")), qPrintable(e.message()));
    }
    // The job runner is free again once the failed restore has ended.
    QVERIFY(!TestContext::jobs().isRunning());
    QCOMPARE(snapshot(), before);
    QCOMPARE(QDir(AppPath::getDocumentDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("assets")});
}

void TestBackupRestore::restore_bareJson_replacesTablesAndKeepsPictures()
{
    fillDiary();
    const QMap<QString, QByteArray> pictures = tree(assets());
    const QString json = outDir() + QStringLiteral("/data.json");
    // The dump holds only a category table, and its row leaves out the optional categoryCover.
    writeFile(json, R"({"version":2,"tables":[{"name":"category","data":[{"id":1,"categoryName":"c",)"
                    R"("categoryDesc":"","noteCount":0,"bgColor":0,"isDefault":0,"isLock":0,"time":1,)"
                    R"("parentCategoryId":-1}]}]})");
    const QList<Json> liveBefore = rows(notes().getByTimeDesc().result());
    AssetItem item;
    item.localPath = json;
    LocalManager manager(TestContext::jobs(), TestContext::tables());
    TestContext::await(manager.restore(item));
    QCOMPARE(categories().getByTimeDesc().result().size(), 1);
    QCOMPARE(rows(notes().getByTimeDesc().result()), liveBefore); // no note table in the dump
    // A bare JSON file changes tables only: the assets folder keeps every file, the
    // ".DS_Store"-named ones included.
    QCOMPARE(tree(assets()), pictures);
}

void TestBackupRestore::restore_badJsonRow_leavesTablesUnchanged_data()
{
    QTest::addColumn<QByteArray>("json");
    const QByteArray goodNote = R"({"id":1,"title":"t","content":"c","categoryId":-1,"weather":1,"location":"",)"
                                R"("isRemove":0,"time":1,"mood":"M","contentType":2})";
    // The refused row comes after a valid one: in the first row it is in the same note table, in
    // the second it is in the category table after a whole valid note table.
    QTest::addRow("bad note row") << QByteArray(R"({"tables":[{"name":"note","data":[)" + goodNote +
                                                R"(,{"id":2}]},{"name":"category","data":[]}]})");
    QTest::addRow("bad category row") << QByteArray(R"({"tables":[{"name":"note","data":[)" + goodNote +
                                                    R"(]},{"name":"category","data":[{"id":1.5}]}]})");
}

void TestBackupRestore::restore_badJsonRow_leavesTablesUnchanged()
{
    QFETCH(QByteArray, json);
    fillDiary();
    const Snapshot before = snapshot();
    const QString file = outDir() + QStringLiteral("/bad.json");
    writeFile(file, json);
    restoreExpectingFailure(file, BackupError::Kind::BadDump);
    QCOMPARE(snapshot(), before);
}

void TestBackupRestore::restore_archiveWithoutPictures_leavesNoAssetsFolder()
{
    // Taken before fillDiary, so the archive holds empty tables and no pictures. Restoring it over
    // the filled diary removes the assets folder instead of leaving an empty one.
    const QString archive = backupNow(); // empty diary, no assets
    fillDiary();
    AssetItem item;
    item.localPath = archive;
    LocalManager manager(TestContext::jobs(), TestContext::tables());
    TestContext::await(manager.restore(item));
    QVERIFY(!QFileInfo::exists(assets()));
    QVERIFY(notes().getByTimeDesc().result().isEmpty());
    QVERIFY(categories().getByTimeDesc().result().isEmpty());
}

void TestBackupRestore::chain_secondJobWhileOneRuns_isRefused()
{
    // The semaphore starts with no resources, and the first chain stays running until
    // gate.release() below, as the isRunning check confirms.
    QSemaphore gate;
    auto first = TestContext::jobs().run(AssetItem{}, {std::make_shared<GateInterceptor>(&gate)});
    QVERIFY(TestContext::jobs().isRunning());

    LocalManager manager(TestContext::jobs(), TestContext::tables());
    AssetItem item;
    item.backupInfo.backupZipPath = LocalManager::zipPathIn(outDir());
    // A second chain is refused at once with Busy and writes nothing into the out folder.
    try {
        TestContext::await(manager.backup(item));
        QFAIL("a second chain ran alongside the first");
    } catch (const BackupError &e) {
        QCOMPARE(e.kind(), BackupError::Kind::Busy);
        QCOMPARE(BackupError::describe(e), QStringLiteral("已有备份或恢复正在进行，请稍后再试"));
    }
    QVERIFY(QDir(outDir()).isEmpty());

    gate.release();
    TestContext::await(first);
    // The runner is polled until it is free; then the same backup is tried again and must succeed.
    QTRY_VERIFY(!TestContext::jobs().isRunning());
    TestContext::await(manager.backup(item));
    QVERIFY(QFileInfo(item.backupInfo.backupZipPath).isFile());
}

void TestBackupRestore::assetSwap_fromAnotherVolume_copiesAndRollsBack()
{
    // On Linux, /dev/shm is usually a memory file system on its own device. The test runs only
    // when the staging folder and the data directory sit on different devices, so staging cannot
    // be a plain rename.
    QTemporaryDir shm(QStringLiteral("/dev/shm/orvalen-swap-XXXXXX"));
    if (!shm.isValid() || QStorageInfo(shm.path()).device() == QStorageInfo(m_data->path()).device())
        QSKIP("no second volume to copy from");
    writeFile(shm.filePath(QStringLiteral("files/image/new.png")), "new picture");
    writeFile(assets() + QStringLiteral("image/old.png"), "old picture");
    const QMap<QString, QByteArray> oldPictures{{QStringLiteral("image/old.png"), "old picture"}};

    {
        AssetSwap swap(assets());
        // Staging and the journal alone leave the live pictures as they were, and abandon() keeps
        // them too. Once the swap object is gone, no staging or journal entry remains beside
        // assets.
        swap.stage(shm.filePath(QStringLiteral("files")));
        swap.writeJournal();
        QCOMPARE(tree(assets()), oldPictures); // the live pictures wait for the tables' commit
        swap.abandon();
        QCOMPARE(tree(assets()), oldPictures);
    }
    QCOMPARE(QDir(AppPath::getDocumentDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("assets")});
    // The staged copy is dropped with the swap; a complete swap removes the old pictures.
    AssetSwap swap(assets());
    swap.stage(shm.filePath(QStringLiteral("files")));
    swap.writeJournal();
    // complete() puts the staged pictures in place and removes the old ones.
    swap.complete();
    QCOMPARE(tree(assets()), (QMap<QString, QByteArray>{{QStringLiteral("image/new.png"), "new picture"}}));
    QCOMPARE(QDir(AppPath::getDocumentDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("assets")});
}

void TestBackupRestore::assetSwap_unjournaledLeftovers_keepEveryPicture()
{
    auto committed = [] { return QString(); };
    // A swap without a journal that stopped between its two renames: the pictures are put back.
    writeFile(AppPath::getDocumentDir() + QStringLiteral("/.assets-old/image/old.png"), "old picture");
    writeFile(AppPath::getDocumentDir() + QStringLiteral("/.assets-incoming/image/new.png"), "staged");
    // With no assets folder present, .assets-old is moved back into place, .assets-incoming is
    // deleted, and recover() reports Nothing.
    QCOMPARE(AssetSwap::recover(assets(), committed), AssetSwap::Outcome::Nothing);
    QCOMPARE(tree(assets()), (QMap<QString, QByteArray>{{QStringLiteral("image/old.png"), "old picture"}}));
    QVERIFY(!QFileInfo::exists(AppPath::getDocumentDir() + QStringLiteral("/.assets-incoming")));

    // Beside a live folder, pictures set aside by an unknown restore are kept, not deleted.
    writeFile(AppPath::getDocumentDir() + QStringLiteral("/.assets-old/image/older.png"), "older picture");
    // The outcome is not checked here; only the files left afterwards are.
    AssetSwap::recover(assets(), committed);
    // tree() keys are relative paths in a sorted map: ".assets-old/image/older.png" sorts before
    // "assets/image/old.png", which gives this order of values.
    QCOMPARE(tree(AppPath::getDocumentDir()).values(), (QList<QByteArray>{"older picture", "old picture"}));
}

QTEST_GUILESS_MAIN(TestBackupRestore)
#include "tst_backuprestore.moc"
