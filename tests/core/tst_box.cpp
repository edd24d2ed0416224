// The box file format and the Box class: golden bytes, torn tails, compaction,
// restoring from the compaction file, unsupported keys, typed reads and the lock.
#include "BoxFrameBytes.h"
#include "ChildProcess.h"
#include "DiaryFiles.h"
#include "base/Errors.h"
#include "model/UserInfo.h"
#include "prefs/Box.h"
#include "prefs/BoxLock.h"
#include "prefs/FrameCodec.h"
#include "prefs/TypeRegistry.h"
#include "prefs/UserAdapter.h"
#include "prefs/WebdavAdapter.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cstring>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

using namespace BoxFrameBytes;
using namespace DiaryFiles;

namespace {

// Turns spaced hex such as "1b 00 00 00" into raw bytes, so golden frames can be written in
// readable groups of two digits.
QByteArray fromHex(const char *spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

// The format's own example: 5000 under "day_goal" is type byte 1 and the eight bytes of 5000.0.
const QByteArray kDayGoal5000 = fromHex("1b 00 00 00 01 08 64 61 79 5f 67 6f 61 6c 01 00 00 00 00 00 88 b3 40"
                                        " d1 48 e6 61");

// Fixed user whose field values all appear in kUserInfoFrame; the nickname mixes ASCII and CJK, so
// its UTF-8 length (11 bytes) differs from its character count (7), which catches any length
// written in characters instead of bytes.
UserInfo sampleUser()
{
    UserInfo u;
    u.avatarUrl = QStringLiteral("https://a.example/p.png");
    u.userId = 42;
    u.unionId = QStringLiteral("u-1");
    u.registerTime = 1700000000123;
    u.nickname = QStringLiteral("Nick 小明");
    u.wxOpenId = QStringLiteral("wx-9");
    return u;
}
// sampleUser() under "user_info": type byte 33, then six values in adapter order.
const QByteArray kUserInfoFrame =
    fromHex("63 00 00 00 01 09 75 73 65 72 5f 69 6e 66 6f 21 04 17 00 00 00 68 74 74 70 73 3a 2f 2f 61 2e 65 78 61 6d"
            " 70 6c 65 2f 70 2e 70 6e 67 01 00 00 00 00 00 00 45 40 04 03 00 00 00 75 2d 31 01 00 b0 87 56 fe bc 78 42"
            " 04 0b 00 00 00 4e 69 63 6b 20 e5 b0 8f e6 98 8e 04 04 00 00 00 77 78 2d 39 41 ce c9 d7");

// Every file of a folder with its bytes: shows that nothing in it was created, changed or removed.
QMap<QString, QByteArray> folderBytes(const QString &dir)
{
    // Lists only the folder's direct files, hidden ones included, so a new dot-file or lock file
    // also changes the map; subfolders are not walked.
    QMap<QString, QByteArray> files;
    for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
        files.insert(name, readFile(QDir(dir).filePath(name)));
    return files;
}

// The frame lengths of a box file, walked by hand; -1 marks bytes that do not form a frame.
QList<int> frameLengths(const QByteArray &data)
{
    // Reads each 4-byte little-endian length and jumps by it, without checking checksums or
    // content; a length below 8 or one that runs past the end stops the walk. Example: a 27-byte
    // frame followed by 5 stray bytes gives {27, -1}, because 5 bytes cannot hold a length of 8 or
    // more. Callers count the -1 entry too, so size() equals the frame count only for a clean
    // file.
    QList<int> lengths;
    qsizetype pos = 0;
    while (pos + 4 <= data.size()) {
        const uint32_t len = qFromLittleEndian<uint32_t>(data.constData() + pos);
        if (len < 8 || pos + len > data.size())
            break;
        lengths.append(int(len));
        pos += len;
    }
    if (pos != data.size())
        lengths.append(-1);
    return lengths;
}

} // namespace

// Each test gets a fresh temporary folder from init() and loses it in cleanup(), so no box,
// compaction or lock file carries over between tests.
class TestBox : public QObject
{
    Q_OBJECT

private:
    // Built once for the whole run and holding only UserAdapter; tests that need other adapters
    // build their own registry.
    TypeRegistry m_registry;
    QTemporaryDir *m_tmp = nullptr;
    QString m_dir;

    // Box file path inside the current test folder, using the extension Box reports; other tests
    // spell ".boxc" and ".lock" out by hand.
    QString boxFile(const QString &name) const { return QDir(m_dir).filePath(name + Box::boxExtension()); }

private slots:
    // Runs once before any test, so every test sees UserAdapter already registered.
    void initTestCase() { m_registry.registerAdapter(std::make_unique<UserAdapter>()); }
    void init()
    {
        m_tmp = new QTemporaryDir;
        QVERIFY(m_tmp->isValid());
        m_dir = m_tmp->path();
    }
    void cleanup()
    {
        // QTemporaryDir removes its folder when destroyed, taking every file a test created with
        // it.
        delete m_tmp;
        m_tmp = nullptr;
    }

    // ---- frame codec ----

    void codec_putOf5000_matchesGoldenBytes()
    {
        const BoxValue v = BoxValue::integer(5000);
        // Compares the hex text rather than the raw bytes, so a mismatch prints readable byte
        // groups.
        QCOMPARE(FrameCodec::encode("day_goal", &v, m_registry).toHex(' '), kDayGoal5000.toHex(' '));
        QCOMPARE(frame(textKey("day_goal"), intValue(5000)), kDayGoal5000); // the hand builder agrees
    }

    void codec_userInfoRecord_matchesGoldenBytes()
    {
        const BoxValue v = BoxValue::record(sampleUser());
        QCOMPARE(FrameCodec::encode("user_info", &v, m_registry).toHex(' '), kUserInfoFrame.toHex(' '));
    }

    void codec_goldenBytes_readBack()
    {
        // Two golden frames back to back: validEnd equal to their total size means every byte was
        // accepted as part of a frame.
        const auto scan = FrameCodec::scan(kDayGoal5000 + kUserInfoFrame, m_registry);
        QCOMPARE(scan.validEnd, kDayGoal5000.size() + kUserInfoFrame.size());
        QCOMPARE(int(scan.frames.size()), 2);
        QCOMPARE(scan.frames[0].key.text(), QStringLiteral("day_goal"));
        QCOMPARE(scan.frames[0].value->toInt(), 5000);
        QCOMPARE(scan.frames[1].key.text(), QStringLiteral("user_info"));
        // The second frame's offset is the first frame's length, since frames follow each other
        // with no gap.
        QCOMPARE(scan.frames[1].offset, kDayGoal5000.size());
        QCOMPARE(scan.frames[1].value->toRecord<UserInfo>(), sampleUser());
    }

    void codec_deletionFrame_holdsTheKeyAlone()
    {
        // A null value pointer encodes a deletion: a frame whose value part is empty, leaving the
        // key alone between length and checksum.
        const QByteArray f = FrameCodec::encode("expand", nullptr, m_registry);
        QCOMPARE(f, frame(textKey("expand"), QByteArray()));
        const auto scan = FrameCodec::scan(f, m_registry);
        QCOMPARE(int(scan.frames.size()), 1);
        QVERIFY(scan.frames[0].isDeletion());
    }

    void codec_values_roundTrip_data()
    {
        // Each row gives the value part only, a type byte and its payload; the test wraps it in a
        // frame under key "k".
        QTest::addColumn<QByteArray>("valueBytes");
        QTest::addColumn<int>("kind");
        QTest::addRow("null") << QByteArray(1, '\0') << int(BoxValue::Kind::Null);
        QTest::addRow("integer -3") << intValue(-3) << int(BoxValue::Kind::Integer);
        // 2^53 is the largest power of two up to which every integer has an exact double, so it
        // checks that the integer kind survives its eight-byte encoding.
        QTest::addRow("integer 2^53") << intValue(int64_t(1) << 53) << int(BoxValue::Kind::Integer);
        // 0.1 has no exact binary form, so the round trip checks that the double's bits are kept,
        // not a rounded value.
        QTest::addRow("double 0.1") << (QByteArray(1, '\x02') + leDouble(0.1)) << int(BoxValue::Kind::Double);
        QTest::addRow("bool true") << QByteArray("\x03\x01", 2) << int(BoxValue::Kind::Bool);
        QTest::addRow("bool false") << QByteArray("\x03\x00", 2) << int(BoxValue::Kind::Bool);
        // An empty text must still read back as the text kind, not as null or as a missing value.
        QTest::addRow("empty text") << textValue("") << int(BoxValue::Kind::Text);
        QTest::addRow("utf-8 text") << textValue("日记 ✓") << int(BoxValue::Kind::Text);
    }
    void codec_values_roundTrip()
    {
        QFETCH(QByteArray, valueBytes);
        QFETCH(int, kind);
        const QByteArray bytes = frame(textKey("k"), valueBytes);
        const auto scan = FrameCodec::scan(bytes, m_registry);
        QCOMPARE(int(scan.frames.size()), 1);
        const BoxValue v = *scan.frames[0].value;
        QCOMPARE(int(v.kind()), kind);
        // Re-encoding the decoded value must reproduce the input exactly, so decoding may not
        // normalise any kind into another.
        QCOMPARE(FrameCodec::encode("k", &v, m_registry), bytes); // and written back byte for byte
    }

    void codec_indexKey_roundTrip()
    {
        const BoxValue v = BoxValue::boolean(true);
        // An index key is written as key type 0 and then the index in little-endian order, so
        // 0x01020304 appears as 04 03 02 01.
        const QByteArray f = FrameCodec::encode(BoxKey::index(0x01020304), &v, m_registry);
        QCOMPARE(f, frame(QByteArray("\x00\x04\x03\x02\x01", 5), QByteArray("\x03\x01", 2)));
        const auto scan = FrameCodec::scan(f, m_registry);
        QVERIFY(scan.frames[0].key.isIndex());
        QCOMPARE(scan.frames[0].key.index(), 0x01020304u);
    }

    void codec_keyType7_fails()
    {
        // A key header with type 7, length 1 and one key byte. It follows a valid frame, so the
        // scan must throw on the bad frame rather than quietly stop after the good one, as it does
        // for a torn tail.
        const QByteArray bad = frame(QByteArray("\x07\x01x", 3), intValue(1));
        try {
            FrameCodec::scan(kDayGoal5000 + bad, m_registry);
            QFAIL("no error");
        } catch (const BoxError &e) {
            QCOMPARE(e.message(), QStringLiteral("Unsupported key type. Frame might be corrupted."));
        }
    }

    void codec_textKeyOver255Bytes_isRefused()
    {
        const BoxValue v = BoxValue::integer(1);
        // Text keys are limited to 255 UTF-8 bytes. At the limit the frame size is 4 length bytes
        // + 2 key header bytes + 255 key bytes + 9 for an integer (type byte and eight bytes) + 4
        // checksum bytes = 274.
        QVERIFY_THROWS_EXCEPTION(BoxError, FrameCodec::encode(QString(256, QLatin1Char('k')), &v, m_registry));
        QCOMPARE(FrameCodec::encode(QString(255, QLatin1Char('k')), &v, m_registry).size(), 4 + 2 + 255 + 9 + 4);
    }

    void codec_unknownRecordType_fails()
    {
        // Record type bytes are 32 plus an adapter's type id; the golden user frame uses 33, so 41
        // names no adapter in m_registry.
        const QByteArray f = frame(textKey("k"), QByteArray(1, char(32 + 9)));
        QVERIFY_THROWS_EXCEPTION(BoxError, FrameCodec::scan(f, m_registry));
    }

    void codec_recordFieldOfTheWrongKind_failsNamingTheField_data()
    {
        QTest::addColumn<QByteArray>("valueBytes");
        QTest::addColumn<QString>("message");
        const QByteArray user(1, char(32 + UserAdapter::kTypeId));
        const QByteArray webdav(1, char(32 + WebdavAdapter::kTypeId));
        // The rows show the UserInfo field order: avatarUrl, userId, unionId, registerTime,
        // nickname. Each row ends right after its wrong field, because decoding is expected to
        // fail at that field before it reads any further bytes.
        QTest::addRow("UserInfo: a text where the id belongs")
            << user + textValue("a") + textValue("42")
            << QStringLiteral("UserInfo.userId must be an integer, got a text");
        QTest::addRow("UserInfo: an integer where the nickname belongs")
            << user + textValue("a") + intValue(42) + textValue("u") + intValue(1) + intValue(7)
            << QStringLiteral("UserInfo.nickname must be a text, got an integer");
        QTest::addRow("UserInfo: null where the register time belongs")
            << user + textValue("a") + intValue(42) + textValue("u") + QByteArray(1, '\0')
            << QStringLiteral("UserInfo.registerTime must be an integer, got null");
        QTest::addRow("WebDavInfo: an integer where the url belongs")
            << webdav + intValue(1) << QStringLiteral("WebDavInfo.url must be a text, got an integer");
        QTest::addRow("WebDavInfo: a boolean where the password belongs")
            << webdav + textValue("https://dav.example/") + textValue("me") + QByteArray("\x03\x01", 2)
            << QStringLiteral("WebDavInfo.password must be a text, got a boolean");
    }
    void codec_recordFieldOfTheWrongKind_failsNamingTheField()
    {
        QFETCH(QByteArray, valueBytes);
        QFETCH(QString, message);
        // A local registry with both adapters, so the WebDavInfo rows can decode without changing
        // the shared m_registry.
        TypeRegistry registry;
        registry.registerAdapter(std::make_unique<UserAdapter>());
        registry.registerAdapter(std::make_unique<WebdavAdapter>(nullptr));
        try {
            FrameCodec::scan(frame(textKey("r"), valueBytes), registry);
            QFAIL("no error");
        } catch (const TypeError &e) {
            QCOMPARE(e.message(), message);
        }
    }

    // ---- opening and writing ----

    void put_writesTheGoldenFrame_andReadsBackAfterReopen()
    {
        {
            // The inner scope destroys the box, closing it and freeing its lock, before the file
            // is read and opened again.
            Box box(m_dir, QStringLiteral("Setting"), m_registry); // the name is taken in lower case
            box.put("day_goal", BoxValue::integer(5000));
            QCOMPARE(box.getInt("day_goal", 0), 5000);
        }
        // One put on an empty box leaves exactly the golden frame, with no header or padding
        // around it.
        QCOMPARE(readFile(boxFile("setting")), kDayGoal5000);
        Box box(m_dir, QStringLiteral("setting"), m_registry);
        QCOMPARE(box.getInt("day_goal", 0), 5000);
        // The lock file sits beside the box as "<name>.lock" while a writable box is open.
        QVERIFY(QFileInfo::exists(QDir(m_dir).filePath("setting.lock")));
    }

    void open_missingFolderAndFile_areCreatedEmpty()
    {
        // Both missing folder levels are created, and the new box file has zero bytes.
        const QString dir = QDir(m_dir).filePath("a/b");
        Box box(dir, "user", m_registry);
        QVERIFY(QFileInfo::exists(QDir(dir).filePath("user.box")));
        QCOMPARE(QFileInfo(QDir(dir).filePath("user.box")).size(), 0);
        QCOMPARE(box.length(), 0);
    }

    void read_laterFramesReplace_andDeletionRemoves()
    {
        // Four frames: a=1, b=2, a=3, then a deletion of b. Replacing a and deleting b count as
        // two deleted entries; the deletion frame itself does not add a third.
        writeFile(boxFile("b"), frame(textKey("a"), intValue(1)) + frame(textKey("b"), intValue(2)) +
                                    frame(textKey("a"), intValue(3)) + frame(textKey("b"), QByteArray()));
        Box box(m_dir, "b", m_registry);
        QCOMPARE(box.length(), 1);
        QCOMPARE(box.getInt("a", 0), 3);
        QVERIFY(!box.containsKey("b"));
        QCOMPARE(box.deletedEntries(), 2);
    }

    void open_tornLastFrame_keepsEarlierValuesAndTruncates_data()
    {
        QTest::addColumn<bool>("recordFrame");
        QTest::addColumn<int>("cut");
        // Every byte offset inside the last frame: an integer frame and a record frame.
        const BoxValue goal = BoxValue::integer(8000);
        const BoxValue user = BoxValue::record(sampleUser());
        const int goalLength = int(FrameCodec::encode("day_goal", &goal, m_registry).size());
        const int userLength = int(FrameCodec::encode("user_info", &user, m_registry).size());
        for (int cut = 1; cut < goalLength; ++cut)
            QTest::addRow("integer frame cut after %d of %d bytes", cut, goalLength) << false << cut;
        for (int cut = 1; cut < userLength; ++cut)
            QTest::addRow("record frame cut after %d of %d bytes", cut, userLength) << true << cut;
    }
    void open_tornLastFrame_keepsEarlierValuesAndTruncates()
    {
        QFETCH(bool, recordFrame);
        QFETCH(int, cut);
        // Size just before the frame that will be torn, which is where the file must be cut back
        // to.
        qint64 intactSize = 0;
        {
            Box box(m_dir, "setting", m_registry);
            box.put("first", BoxValue::boolean(false));
            box.put("expand", BoxValue::integer(1));
            box.put("day_goal", BoxValue::integer(7000));
            intactSize = QFileInfo(box.path()).size();
            if (recordFrame)
                box.put("user_info", BoxValue::record(sampleUser()));
            else
                box.put("day_goal", BoxValue::integer(8000));
        }
        const QByteArray whole = readFile(boxFile("setting"));
        // Guards the data row: the cut must land inside the last frame, never past it.
        QVERIFY(intactSize + cut < whole.size());
        writeFile(boxFile("setting"), whole.left(intactSize + cut));

        {
            // The warning must name the box file path; QTest fails the test if an ignored message
            // never arrives, so this also proves recovery ran.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Recovering corrupted box\\. .*setting\\.box$"));
            Box box(m_dir, "setting", m_registry);
            QCOMPARE(box.getBool("first", true), false);
            QCOMPARE(box.getInt("expand", 0), 1);
            QCOMPARE(box.getInt("day_goal", 0), 7000);
            QVERIFY(!box.containsKey("user_info"));
            // Opening repairs the file in place by truncating the partial frame instead of only
            // skipping it in memory.
            QCOMPARE(QFileInfo(box.path()).size(), intactSize); // the short frame is cut off
            QCOMPARE(readFile(box.path()), whole.left(intactSize));
            // Written at the truncated end, so the next open must find only whole frames.
            box.put("expand", BoxValue::integer(2)); // appended where the short frame began
        }
        Box box(m_dir, "setting", m_registry); // no warning this time
        QCOMPARE(box.getInt("expand", 0), 2);
        QCOMPARE(box.getInt("day_goal", 0), 7000);
        QCOMPARE(box.getBool("first", true), false);
        // After the append, the walk must cover the whole file with no -1 entry left over.
        QVERIFY(!frameLengths(readFile(box.path())).contains(-1));
    }

    void open_badChecksum_endsReadingThere()
    {
        QByteArray second = frame(textKey("b"), intValue(2));
        // Flips bits in the last checksum byte of the middle frame. Reading stops there, so the
        // intact frame "c" after it is lost as well, and the file is cut back to the first frame.
        second[second.size() - 1] = char(second.at(second.size() - 1) ^ 0x55);
        const QByteArray first = frame(textKey("a"), intValue(1));
        writeFile(boxFile("b"), first + second + frame(textKey("c"), intValue(3)));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Recovering corrupted box\\."));
        Box box(m_dir, "b", m_registry);
        QCOMPARE(box.keys(), QList<BoxKey>{BoxKey("a")});
        QCOMPARE(readFile(box.path()), first);
    }

    void open_keyType7_failsWithTheMessage_andLeavesTheFile()
    {
        // Unlike a torn tail, an unsupported key type is an error, and the file must keep every
        // byte it had.
        const QByteArray bytes = kDayGoal5000 + frame(QByteArray("\x07\x01x", 3), intValue(1));
        writeFile(boxFile("setting"), bytes);
        try {
            Box box(m_dir, "setting", m_registry);
            QFAIL("opened");
        } catch (const BoxError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("Unsupported key type. Frame might be corrupted.")),
                     qPrintable(e.message()));
            // The error names the box file, so the message alone tells which file is bad.
            QVERIFY2(e.message().contains(boxFile("setting")), qPrintable(e.message()));
        }
        QCOMPARE(readFile(boxFile("setting")), bytes);
        try { // the failed open released its lock: the second attempt fails for the same reason
            Box box(m_dir, "setting", m_registry);
            QFAIL("opened");
        } catch (const BoxError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("Unsupported key type.")), qPrintable(e.message()));
        }
    }

    void put_recordWithoutAdapter_failsAndWritesNothing()
    {
        // A local type with no adapter in any registry, so encoding it as a record cannot succeed.
        struct Unregistered
        {
            int x = 1;
        };
        Box box(m_dir, "b", m_registry);
        box.put("a", BoxValue::integer(1));
        QVERIFY_THROWS_EXCEPTION(BoxError, box.put("r", BoxValue::record(Unregistered{})));
        // The failed put appended nothing: the file still holds only the frame for "a".
        QCOMPARE(QFileInfo(box.path()).size(), frame(textKey("a"), intValue(1)).size());
        QVERIFY(!box.containsKey("r"));
    }

    void deleteKey_appendsAFrame_andAbsentKeyWritesNothing()
    {
        Box box(m_dir, "b", m_registry);
        box.put("a", BoxValue::text("x"));
        const qint64 size = QFileInfo(box.path()).size();
        // Deleting a key the box lacks writes no frame, so repeated deletes do not grow the file.
        box.deleteKey("missing");
        QCOMPARE(QFileInfo(box.path()).size(), size);
        box.deleteKey("a");
        // Deleting a key appends a key-only frame after everything written before.
        QCOMPARE(readFile(box.path()).mid(size), frame(textKey("a"), QByteArray()));
        QVERIFY(!box.containsKey("a"));
        box.close();
        Box again(m_dir, "b", m_registry);
        // The deletion survives reopening: replaying the frames ends with no entries.
        QCOMPARE(again.length(), 0);
    }

    void typedReads_wrongKindThrowsTypeError_absentGivesFallback()
    {
        Box box(m_dir, "b", m_registry);
        box.put("t", BoxValue::text("five"));
        box.put("n", BoxValue::null());
        box.put("d", BoxValue::number(1.0));
        // An absent key returns the fallback; a present key of the wrong kind throws TypeError and
        // never falls back.
        QCOMPARE(box.getInt("absent", 7), 7);
        QCOMPARE(box.getText("t", QString()), QStringLiteral("five"));
        QVERIFY_THROWS_EXCEPTION(TypeError, box.getInt("t", 0));
        QVERIFY_THROWS_EXCEPTION(TypeError, box.getBool("t", false));
        // A stored null counts as a wrong kind for getInt, yet getRecord below turns it into an
        // empty optional.
        QVERIFY_THROWS_EXCEPTION(TypeError, box.getInt("n", 0));
        QVERIFY_THROWS_EXCEPTION(TypeError, box.getInt("d", 0)); // 1.0 stored as a double is no integer
        QVERIFY_THROWS_EXCEPTION(TypeError, box.getRecord<UserInfo>("t"));
        QVERIFY(!box.getRecord<UserInfo>("n").has_value());
        QVERIFY(!box.getRecord<UserInfo>("absent").has_value());
    }

    void closedBox_refusesOperations()
    {
        Box box(m_dir, "b", m_registry);
        box.close();
        // After close() both writes and reads throw BoxError instead of touching the file.
        QVERIFY_THROWS_EXCEPTION(BoxError, box.put("a", BoxValue::integer(1)));
        QVERIFY_THROWS_EXCEPTION(BoxError, box.get("a"));
    }

    // ---- compaction ----

    void compaction_after61stReplacement_leavesOneFramePerKey()
    {
        Box box(m_dir, "setting", m_registry);
        box.put("first", BoxValue::boolean(false));
        box.put("day_goal", BoxValue::integer(5000));
        const qint64 base = QFileInfo(box.path()).size();
        // Every integer takes eight bytes, so each expand frame has the same length whatever its
        // value.
        const int expandLength = int(frame(textKey("expand"), intValue(0)).size());
        // The first put adds the entry; puts 2..61 replace it 60 times: no compaction yet.
        for (int i = 1; i <= 61; ++i) {
            box.put("expand", BoxValue::integer(i));
            // Until compaction runs, every replacement appends one whole frame, so the size grows
            // by exactly expandLength per put.
            QCOMPARE(QFileInfo(box.path()).size(), base + qint64(i) * expandLength);
        }
        QCOMPARE(box.deletedEntries(), 60);
        // With three entries, 60 replacements left the file alone and the 61st compacts it, so a
        // box this small needs more than 60 deleted entries.
        box.put("expand", BoxValue::integer(62)); // the 61st replacement
        QCOMPARE(box.deletedEntries(), 0);
        const QByteArray compacted = readFile(box.path());
        QCOMPARE(frameLengths(compacted).size(), 3);
        // Compaction writes one frame per live key, in the order the keys were first added, each
        // holding its latest value.
        QCOMPARE(compacted, frame(textKey("first"), QByteArray("\x03\x00", 2)) + kDayGoal5000 +
                                frame(textKey("expand"), intValue(62)));
        // The compaction file is gone once compaction has finished.
        QVERIFY(!QFileInfo::exists(box.compactionPath()));
        box.put("expand", BoxValue::integer(63)); // appends after the compacted frames
        QCOMPARE(readFile(box.path()).size(), compacted.size() + expandLength);
        box.close();
        Box again(m_dir, "setting", m_registry);
        QCOMPARE(again.getInt("expand", 0), 63);
        QCOMPARE(again.getInt("day_goal", 0), 5000);
        // Key order from first insertion survives both compaction and reopening.
        QCOMPARE(again.keys(), (QList<BoxKey>{"first", "day_goal", "expand"}));
    }

    void compaction_waitsUntilReplacementsExceed15PercentOfEntries()
    {
        Box box(m_dir, "big", m_registry);
        for (int i = 0; i < 500; ++i)
            box.put(QStringLiteral("k%1").arg(i), BoxValue::integer(i));
        for (int i = 0; i < 75; ++i) // 75 is not more than 15 % of 500
            box.put(QStringLiteral("k%1").arg(i), BoxValue::integer(-i));
        // 500 first writes plus 75 replacements, all still on disk as separate frames.
        QCOMPARE(frameLengths(readFile(box.path())).size(), 575);
        box.put("k0", BoxValue::integer(1000)); // 76 > 75
        // The 76th replacement is more than 15% of 500 entries (75), so the file shrinks to one
        // frame per key.
        QCOMPARE(frameLengths(readFile(box.path())).size(), 500);
        box.close();
        Box again(m_dir, "big", m_registry);
        QCOMPARE(again.length(), 500);
        QCOMPARE(again.getInt("k0", 0), 1000);
        QCOMPARE(again.getInt("k74", 0), -74);
        QCOMPARE(again.getInt("k499", 0), 499);
    }

    void compaction_countsDeletions()
    {
        Box box(m_dir, "b", m_registry);
        box.put("keep", BoxValue::text("x"));
        // Each round adds "gone" and then deletes it, adding one deleted entry. The 61st deletion
        // triggers compaction, which is why the file ends with the "keep" frame alone.
        for (int i = 0; i < 61; ++i) {
            box.put("gone", BoxValue::integer(i));
            box.deleteKey("gone");
        }
        QCOMPARE(readFile(box.path()), frame(textKey("keep"), textValue("x")));
    }

    void open_boxFileMissing_restoresFromCompactionFile()
    {
        {
            Box box(m_dir, "setting", m_registry);
            box.put("day_goal", BoxValue::integer(5000));
        }
        // Renaming stands for a crash after the box file was removed but before the compaction
        // file replaced it.
        QVERIFY(QFile::rename(boxFile("setting"), QDir(m_dir).filePath("setting.boxc")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Restoring compacted file\\. .*setting\\.box$"));
        Box box(m_dir, "setting", m_registry);
        QCOMPARE(box.getInt("day_goal", 0), 5000);
        // Restoring moves the compaction file into place, leaving only the box file behind.
        QVERIFY(!QFileInfo::exists(box.compactionPath()));
        QCOMPARE(readFile(box.path()), kDayGoal5000);
    }

    void open_bothFilesPresent_deletesTheCompactionFile()
    {
        writeFile(boxFile("setting"), kDayGoal5000);
        // When both files exist the box file wins, and the compaction file is treated as
        // unfinished and deleted.
        writeFile(QDir(m_dir).filePath("setting.boxc"), frame(textKey("day_goal"), intValue(1)));
        Box box(m_dir, "setting", m_registry);
        QCOMPARE(box.getInt("day_goal", 0), 5000);
        QVERIFY(!QFileInfo::exists(box.compactionPath()));
    }

    // ---- read-only opens ----

    void readOnly_readsWithoutTouchingAnyFile_data()
    {
        // Each row sets up the folder's files before a read-only open, which must then leave every
        // byte of them as it was.
        QTest::addColumn<QByteArray>("box");        // the box file, absent when null
        QTest::addColumn<QByteArray>("compaction"); // the compaction file, absent when null
        QTest::addColumn<int>("dayGoal");           // what the box holds under "day_goal", 0 for nothing
        const QByteArray goal7000 = frame(textKey("day_goal"), intValue(7000));
        const QByteArray goal8000 = frame(textKey("day_goal"), intValue(8000));
        for (int cut : {1, 4, int(goal8000.size()) - 1})
            QTest::addRow("torn tail, %d bytes of the last frame", cut)
                << QByteArray(goal7000 + goal8000.left(cut)) << QByteArray() << 7000;
        QTest::newRow("box lost during compaction") << QByteArray() << goal8000 << 8000;
        // A partial compaction file next to an intact box must be ignored by the reader, not
        // deleted.
        QTest::newRow("unfinished compaction beside the box") << goal7000 << goal8000.left(5) << 7000;
        QTest::newRow("no box yet") << QByteArray() << QByteArray() << 0;
    }
    void readOnly_readsWithoutTouchingAnyFile()
    {
        QFETCH(QByteArray, box);
        QFETCH(QByteArray, compaction);
        QFETCH(int, dayGoal);
        if (!box.isNull())
            writeFile(boxFile("setting"), box);
        if (!compaction.isNull())
            writeFile(QDir(m_dir).filePath("setting.boxc"), compaction);
        // Snapshot of every file and its bytes, to show afterwards that the reader created,
        // repaired and removed nothing.
        const auto before = folderBytes(m_dir);

        Box reader(m_dir, "setting", m_registry, OpenMode::ReadOnly);
        QVERIFY(reader.isReadOnly());
        QCOMPARE(reader.getInt("day_goal", 0), dayGoal);
        // A read-only box refuses every write with BoxError, compaction included.
        QVERIFY_THROWS_EXCEPTION(BoxError, reader.put("expand", BoxValue::integer(1)));
        QVERIFY_THROWS_EXCEPTION(BoxError, reader.deleteKey("day_goal"));
        QVERIFY_THROWS_EXCEPTION(BoxError, reader.compact());
        reader.close();
        QCOMPARE(folderBytes(m_dir), before); // no lock file, no repair, no new box
    }

    void readOnly_besideAnOpenBox_seesItsWrites()
    {
        Box writer(m_dir, "setting", m_registry);
        writer.put("day_goal", BoxValue::integer(6000));
        // A read-only open succeeds while this process holds the writable box; a second writable
        // open in the same process would fail (see the lock tests).
        Box reader(m_dir, "setting", m_registry, OpenMode::ReadOnly);
        QCOMPARE(reader.getInt("day_goal", 0), 6000);
        writer.put("day_goal", BoxValue::integer(6500)); // the writer is not disturbed by the reader
        // A fresh read-only box opened after the second put sees the new value.
        QCOMPARE(Box(m_dir, "setting", m_registry, OpenMode::ReadOnly).getInt("day_goal", 0), 6500);
    }

    // ---- the lock ----

    void lock_secondOpenInThisProcess_failsUntilClosed()
    {
        // Held through a pointer so reset() can close the first box midway through the test.
        auto first = std::make_unique<Box>(m_dir, "setting", m_registry);
        try {
            Box second(m_dir, "setting", m_registry);
            QFAIL("opened twice");
        } catch (const BoxError &e) {
            // The refusal names the lock file path, so a user can tell which file holds the lock.
            QVERIFY2(e.message().contains(QDir(m_dir).filePath("setting.lock")), qPrintable(e.message()));
        }
        first->put("a", BoxValue::integer(1)); // the first box still works
        // Destroying the first box releases the lock, so the next writable open succeeds and sees
        // its write.
        first.reset();
        Box second(m_dir, "setting", m_registry);
        QCOMPARE(second.getInt("a", 0), 1);
    }

    // fcntl record locks belong to a process, so only a second process can show that the lock held
    // here refuses another writable open.
    void lock_heldByAnotherProcess_failsWithTheReason()
    {
        Box box(m_dir, "setting", m_registry);
        const QString lockPath = box.lockPath();
        // Another running copy: the fcntl lock of the parent refuses it.
        ChildProcess::verifyExitsZero(
            [&] { return ChildProcess::lockRefusal([&] { Box other(m_dir, "setting", m_registry); }, lockPath); });
    }

    // The read-only open takes no lock, so it can read the parent's value even while the parent
    // holds the writable box.
    void lock_heldByAnotherProcess_stillLetsAReadOnlyOpenRead()
    {
        Box box(m_dir, "setting", m_registry);
        box.put("day_goal", BoxValue::integer(4000));
        ChildProcess::verifyExitsZero([&] {
            Box reader(m_dir, "setting", m_registry, OpenMode::ReadOnly);
            return reader.getInt("day_goal", 0) == 4000 ? 0 : 1;
        });
    }
};

// Builds main() on a QCoreApplication, with no GUI, and runs every private slot of TestBox.
QTEST_GUILESS_MAIN(TestBox)
#include "tst_box.moc"
