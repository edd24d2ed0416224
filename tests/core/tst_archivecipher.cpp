// Encrypted files: what goes in comes out for every size around the chunk edges; another passphrase
// is told apart from damage and creates nothing; a file cut short, changed or extended anywhere is
// refused and leaves no output; nothing of the plain text shows in the sealed bytes.
#include "crypto/ArchiveCipher.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <sodium.h>

namespace {

// Deterministic for a given seed, so a failing row gives the same bytes each run; each byte is
// drawn from 0 to 255.
QByteArray randomBytes(qsizetype n, quint32 seed)
{
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator g(seed);
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char(g.bounded(256));
    return b;
}

// True only when the file opens and every byte is written, so a short write fails the QVERIFY that
// calls it.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Returns an empty array when the file cannot be opened, the same as for an empty file.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestArchiveCipher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTrip_everySizeAroundTheChunks_data();
    void roundTrip_everySizeAroundTheChunks();
    void anotherPassphrase_isToldApart_andCreatesNothing();
    void damage_isRefused_andLeavesNoOutput_data();
    void damage_isRefused_andLeavesNoOutput();
    void sealedBytes_showNothingOfThePlainText();
    void storedKey_opensWhatThePassphraseSealed();
    void hostileHeader_askingForHugeKeyWork_isRefusedBeforeDeriving();

private:
    QTemporaryDir m_dir;
    // Created once in initTestCase and shared by every test; its salt and limits are what
    // encryptFile writes into each header.
    CipherKey m_key;
};

void TestArchiveCipher::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Sets the minimum libsodium password-hashing limits before create, so m_key and every later
    // derive use the cheap settings.
    CipherKey::setLimitsForTesting(crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN);
    m_key = CipherKey::create(Secret(QStringLiteral("正确的密码 horse")));
    QVERIFY(m_key.isUsable());
}

void TestArchiveCipher::roundTrip_everySizeAroundTheChunks_data()
{
    QTest::addColumn<int>("size");
    const int c = ArchiveCipher::kChunkBytes;
    // Rows for empty, one byte, one below, at and one above a chunk, and three chunks plus 5
    // bytes, which ends in a fourth chunk holding only 5 bytes.
    for (int size : {0, 1, c - 1, c, c + 1, 3 * c + 5})
        QTest::addRow("%d bytes", size) << size;
}

void TestArchiveCipher::roundTrip_everySizeAroundTheChunks()
{
    QFETCH(int, size);
    // Seeding with size + 1 gives each row its own bytes; the empty row uses seed 1.
    const QByteArray plain = randomBytes(size, quint32(size) + 1);
    const QString in = m_dir.filePath(QStringLiteral("plain-%1").arg(size));
    const QString sealed = in + QStringLiteral(".enc");
    const QString out = in + QStringLiteral(".out");
    QVERIFY(writeFile(in, plain));
    // Starting at -1 makes the compare fail if the progress callback never reports, so even the
    // empty row must report done = 0.
    qint64 lastDone = -1;
    ArchiveCipher::encryptFile(in, sealed, m_key, [&](qint64 done, qint64) { lastDone = done; });
    QCOMPARE(lastDone, qint64(size));
    QVERIFY(ArchiveCipher::isEncrypted(sealed));
    // Only the group and other read bits are kept, so the compare passes only when neither is set.
    QCOMPARE(QFileInfo(sealed).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::Permissions());
    ArchiveCipher::decryptFile(sealed, out, m_key);
    QVERIFY(readFile(out) == plain);
    QVERIFY(ArchiveCipher::decrypt(ArchiveCipher::encrypt(plain, m_key), m_key) == plain);
}

void TestArchiveCipher::anotherPassphrase_isToldApart_andCreatesNothing()
{
    const QString in = m_dir.filePath(QStringLiteral("wrong"));
    QVERIFY(writeFile(in, "日记的一页"));
    ArchiveCipher::encryptFile(in, in + QStringLiteral(".enc"), m_key);
    const CipherKey header = ArchiveCipher::readHeader(in + QStringLiteral(".enc"));
    // readHeader gives back the salt and limits without the key; the equal salt shows the header
    // carries m_key's salt.
    QCOMPARE(header.salt, m_key.salt);
    const CipherKey other =
        CipherKey::derive(Secret(QStringLiteral("错误的密码")), header.salt, header.opsLimit, header.memLimit);
    const QString out = in + QStringLiteral(".out");
    // Filling out beforehand lets the later read show that a refused decryption left the existing
    // file as it was.
    QVERIFY(writeFile(out, "kept"));
    try {
        ArchiveCipher::decryptFile(in + QStringLiteral(".enc"), out, other);
        QFAIL("another passphrase opened the file");
    } catch (const CipherError &e) {
        QCOMPARE(e.kind(), CipherError::Kind::WrongPassphrase);
        QCOMPARE(e.userText(), QStringLiteral("加密密码不正确"));
    }
    QCOMPARE(readFile(out), QByteArray("kept"));
    // The same passphrase with the file's salt and limits opens it.
    const CipherKey again =
        CipherKey::derive(Secret(QStringLiteral("正确的密码 horse")), header.salt, header.opsLimit, header.memLimit);
    ArchiveCipher::decryptFile(in + QStringLiteral(".enc"), out, again);
    QCOMPARE(readFile(out), QByteArray("日记的一页"));
}

void TestArchiveCipher::damage_isRefused_andLeavesNoOutput_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("kind");
    const int c = ArchiveCipher::kChunkBytes;
    // Kinds are stored as int because the data column is int.
    const int wrong = int(CipherError::Kind::WrongPassphrase);
    const int damaged = int(CipherError::Kind::Damaged);
    // With the layout noted below, byte 20 falls in the 40-byte header and byte 50 in the stream
    // header, which spans bytes 40 to 63.
    QTest::newRow("cut inside the header") << "cut" << 20 << damaged;
    QTest::newRow("cut inside the stream header") << "cut" << 50 << damaged;
    QTest::newRow("cut inside a chunk") << "cut" << c / 2 << damaged;
    QTest::newRow("the final chunk missing") << "cutlast" << 0 << damaged;
    // Bytes 17 and 30 are in the limits and the salt, so the derived key changes and the error is
    // WrongPassphrase; c + 200 lands in the second chunk, which starts at byte 102 + 65557 =
    // 65659.
    QTest::newRow("a byte of the limits changed") << "flip" << 17 << wrong;
    QTest::newRow("a byte of the salt changed") << "flip" << 30 << wrong;
    QTest::newRow("a byte of the content changed") << "flip" << c + 200 << damaged;
    QTest::newRow("bytes after the end") << "append" << 0 << damaged;
    QTest::newRow("a chunk length past the limit") << "bigchunk" << 0 << damaged;
}

void TestArchiveCipher::damage_isRefused_andLeavesNoOutput()
{
    QFETCH(QString, how);
    QFETCH(int, at);
    QFETCH(int, kind);
    const int c = ArchiveCipher::kChunkBytes;
    const QString in = m_dir.filePath(QStringLiteral("damage"));
    // 2c + 10 bytes seal as two full chunks and a final chunk of 10 bytes, so cutlast keeps 102 +
    // 2 × 65557 = 131216 bytes and drops only the final chunk.
    QVERIFY(writeFile(in, randomBytes(2 * c + 10, 7)));
    QByteArray sealed = ArchiveCipher::encrypt(readFile(in), m_key);
    // Header 40 bytes, stream header 24, key check 4 + 17 + 17; then chunks of 4 + 65536 + 17.
    const int firstChunk = 40 + 24 + 4 + 17 + 17;
    // The last branch, bigchunk, sets the fourth byte of the first chunk's 4-byte length field to
    // 0x7f.
    if (how == QLatin1String("cut"))
        sealed.truncate(at);
    else if (how == QLatin1String("cutlast"))
        sealed.truncate(firstChunk + 2 * (4 + c + 17));
    else if (how == QLatin1String("flip"))
        sealed[at] = char(sealed[at] ^ 0x01);
    else if (how == QLatin1String("append"))
        sealed.append("x");
    else
        sealed[firstChunk + 3] = char(0x7f);
    const QString bad = m_dir.filePath(QStringLiteral("damaged.enc"));
    const QString out = m_dir.filePath(QStringLiteral("damaged.out"));
    // Removing out first means the check below proves this decryption created nothing, rather than
    // finding an earlier row's output.
    QFile::remove(out);
    QVERIFY(writeFile(bad, sealed));
    try {
        ArchiveCipher::decryptFile(bad, out, m_key);
        QFAIL("a damaged file was read");
    } catch (const CipherError &e) {
        QCOMPARE(int(e.kind()), kind);
    }
    QVERIFY(!QFileInfo::exists(out));
    // Checks that no partial or hidden file named after the output stays behind either.
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("damaged.out*")}, QDir::Files | QDir::Hidden), QStringList());
}

void TestArchiveCipher::sealedBytes_showNothingOfThePlainText()
{
    const QByteArray word = "Zyxwvqmnemonic独一无二的词";
    QByteArray plain;
    for (int i = 0; i < 5000; ++i)
        plain += word + " ";
    const QByteArray sealed = ArchiveCipher::encrypt(plain, m_key);
    // Neither the whole word nor its first six bytes may appear anywhere in the 5000 repetitions,
    // nor may the raw key bytes.
    QVERIFY(!sealed.contains(word));
    QVERIFY(!sealed.contains(QByteArray("Zyxwvq")));
    QVERIFY(!sealed.contains(m_key.key.bytes()));
    // Two encryptions of the same text share nothing past the header.
    QVERIFY(ArchiveCipher::encrypt(plain, m_key).mid(40, 64) != sealed.mid(40, 64));
}

void TestArchiveCipher::storedKey_opensWhatThePassphraseSealed()
{
    const QByteArray sealed = ArchiveCipher::encrypt("一页", m_key);
    // Round-trips the key through its sealable form; the restored key must keep the salt and open
    // data sealed with the original.
    const CipherKey stored = CipherKey::fromSealable(m_key.toSealable());
    QCOMPARE(stored.salt, m_key.salt);
    QCOMPARE(ArchiveCipher::decrypt(sealed, stored), QByteArray("一页"));
    // Ten bytes of filler are not a valid sealable key and must throw.
    QVERIFY_THROWS_EXCEPTION(CipherError, CipherKey::fromSealable(QByteArray(10, 'x')));
}

void TestArchiveCipher::hostileHeader_askingForHugeKeyWork_isRefusedBeforeDeriving()
{
    QByteArray sealed = ArchiveCipher::encrypt("x", m_key);
    // The memory limit (bytes 16..23) set to 512 MiB: more than any archive we write asks for.
    sealed.replace(16, 8, QByteArray("\x00\x00\x00\x20\x00\x00\x00\x00", 8));
    const QString path = m_dir.filePath(QStringLiteral("hostile.enc"));
    QVERIFY(writeFile(path, sealed));
    try {
        // readHeader itself must throw Damaged, so the inflated memory limit never reaches a
        // derive call.
        ArchiveCipher::readHeader(path);
        QFAIL("a header asking for 512 MiB was read");
    } catch (const CipherError &e) {
        QCOMPARE(e.kind(), CipherError::Kind::Damaged);
    }
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestArchiveCipher)
#include "tst_archivecipher.moc"
