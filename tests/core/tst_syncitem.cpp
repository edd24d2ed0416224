/*
 * Checks three things about the sync format: the project's SHA-256 gives the same digests as Qt's,
 * the hand-written field and item text matches the JSON library's dump(), and fromJson rejects an
 * item whose fields no longer match its hash. The note() helper builds one fixed Note, and each
 * data row changes only the strings and numbers that exercise escaping. The byte comparisons run
 * for notes, categories, whole items and deleted items.
 */
#include "base/Errors.h"
#include "crypto/Sha256.h"
#include "sync/SyncItem.h"

#include <QCryptographicHash>

#include <QtTest>

// The sync writes each row's fields and each item as text directly, without the JSON library; what it
// writes must be what the library writes, byte for byte, or every hash already on a server would
// stop matching and every note would go up again as changed.
class SyncItemTest : public QObject
{
    Q_OBJECT

    static Note note(const QString &title, const QString &content)
    {
        Note n;
        n.id = 7;
        n.title = title;
        n.content = content;
        // Above 2^31, so the writer must print a 64-bit integer without truncating it.
        n.time = 1'700'000'000'123;
        n.location = QStringLiteral("杭州 · 西湖");
        return n;
    }

private slots:
    // Every hash already on a server was made with this digest: it must stay SHA-256, whatever computes it.
    void sha256_sameDigestAsQt_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("abc") << QByteArray("abc");
        // 55 bytes plus the 0x80 pad byte and the 8-byte length fill exactly one 64-byte block; 56
        // bytes would need a second block.
        QTest::newRow("one block less a byte") << QByteArray(55, 'x');
        // Each of the two characters is 3 bytes in UTF-8, so 6 × 50,000 = 300,000 bytes pass
        // through many blocks.
        QTest::newRow("a long text") << QString(QStringLiteral("日记")).repeated(50'000).toUtf8();
    }
    void sha256_sameDigestAsQt()
    {
        QFETCH(QByteArray, bytes);
        QCOMPARE(Sha256::hash(bytes), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
        // toHex gives lowercase, so Sha256::hex must give the same lowercase 64 characters.
        QCOMPARE(Sha256::hex(bytes), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }

    void fieldsText_sameBytesAsTheLibrary_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("weather");
        QTest::addColumn<QString>("category");
        QTest::newRow("plain") << "Day"
                               << "text" << 1 << "";
        QTest::newRow("quotes and backslashes") << "\"q\" \\ /"
                                                << "a\\\"b" << 3 << "c1";
        // Covers control characters that have a two-character escape and others, 0x01 and 0x1f, at
        // both ends of the range below 0x20 that have none.
        QTest::newRow("control characters")
            << QStringLiteral("\t\n\r\b\f") << QString(QChar(0x01)) + QChar(0x1f) << 0 << "";
        // The emoji is a surrogate pair inside the QString, so the writer must encode the pair as
        // one character, not each half.
        QTest::newRow("chinese and emoji") << "今天 😀"
                                           << "![](assets:///image/a b.png)\n# 标题" << -2 << "gid";
        // Neither 0x7f nor U+2028/U+2029 is a control character in JSON's sense, so the writer
        // must treat them exactly as the library does.
        QTest::newRow("delete character") << QString(QChar(0x7f)) << QStringLiteral("\u2028\u2029") << 9 << "";
        QTest::newRow("empty") << ""
                               << "" << 0 << "";
    }
    void fieldsText_sameBytesAsTheLibrary()
    {
        QFETCH(QString, title);
        QFETCH(QString, content);
        QFETCH(int, weather);
        QFETCH(QString, category);
        Note n = note(title, content);
        n.weather = weather;
        // Mood reuses the title, so a third string field carries each row's hard characters.
        n.mood = title;
        const QByteArray library = QByteArray::fromStdString(SyncItem::noteFields(n, category).dump());
        QCOMPARE(SyncItem::noteFieldsText(n, category), library);
        // Hashing the written text must equal hashing the Json value, so a hash can come from text
        // already written.
        QCOMPARE(SyncItem::hashOfText(library), SyncItem::hashOf(SyncItem::noteFields(n, category)));

        Category c;
        c.id = 3;
        c.categoryName = title;
        c.categoryDesc = content;
        // Above 2^31 as an unsigned value, and time is negative, so both integer edge cases pass
        // through the category writer.
        c.bgColor = 0xFF112233;
        c.time = -1;
        QCOMPARE(SyncItem::categoryFieldsText(c, category),
                 QByteArray::fromStdString(SyncItem::categoryFields(c, category).dump()));

        // A whole item as a batch carries it, fields, version and pictures included.
        SyncItem item;
        item.gid = QStringLiteral("0123456789abcdef0123456789abcdef");
        item.fields = SyncItem::noteFields(n, category);
        item.hash = SyncItem::hashOf(item.fields);
        item.vv.set(QStringLiteral("dev-a"), 4);
        item.vv.set(QStringLiteral("dev-b"), 12);
        item.editedAt = 1'700'000'000'999;
        item.by = QStringLiteral("dev-a");
        item.byName = title;
        item.pictures.insert(QStringLiteral("a b.png"), QString(64, QLatin1Char('e')) + QStringLiteral(".png"));
        // The title becomes a picture key, falling back to "x" when it is empty.
        item.pictures.insert(title.isEmpty() ? QStringLiteral("x") : title, QString(64, QLatin1Char('f')));
        QByteArray written;
        // appendJson splices in field text that was written earlier instead of serialising
        // item.fields again.
        item.appendJson(written, SyncItem::noteFieldsText(n, category));
        QCOMPARE(written, QByteArray::fromStdString(item.toJson().dump()));
        item.deleted = true;
        written.clear();
        // For a deleted item the fields text is an empty object, and toJson of the same item must
        // still give the same bytes.
        item.appendJson(written, "{}");
        QCOMPARE(written, QByteArray::fromStdString(item.toJson().dump()));
    }

    // Reading checks each item's fields against its hash: the fields as this program writes them, and
    // fields another writer put in another order, hashed by their own text.
    void fromJson_checksTheHash_data()
    {
        QTest::addColumn<bool>("reordered");
        QTest::addColumn<bool>("tampered");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("as written") << false << false << true;
        QTest::newRow("keys in another order") << true << false << true;
        QTest::newRow("a field changed") << false << true << false;
        QTest::newRow("reordered and changed") << true << true << false;
    }
    void fromJson_checksTheHash()
    {
        QFETCH(bool, reordered);
        QFETCH(bool, tampered);
        QFETCH(bool, accepted);
        SyncItem item;
        item.gid = QStringLiteral("g1");
        item.by = QStringLiteral("dev");
        item.fields = SyncItem::noteFields(note(QStringLiteral("标题"), QStringLiteral("正文")), {});
        if (reordered) {
            Json fields = Json::object();
            // Inserting the keys in reverse order gives a Json whose text differs from the
            // program's own order, as long as the type keeps insertion order.
            for (auto it = item.fields.rbegin(); it != item.fields.rend(); ++it)
                fields[it.key()] = it.value();
            item.fields = fields;
        }
        // The hash is taken over the reordered fields, so it matches their own text.
        item.hash = SyncItem::hashOf(item.fields);
        Json j = item.toJson();
        if (tampered)
            j["fields"]["content"] = "别的正文";
        if (accepted) {
            const SyncItem read = SyncItem::fromJson(j);
            QCOMPARE(read.hash, item.hash);
            QCOMPARE(SyncItem::noteFrom(read.fields).content, QStringLiteral("正文"));
        } else {
            // A hash mismatch must surface as TypeError, not as a quietly read item.
            QVERIFY_THROWS_EXCEPTION(TypeError, SyncItem::fromJson(j));
        }
    }
};

QTEST_GUILESS_MAIN(SyncItemTest)
#include "tst_syncitem.moc"
