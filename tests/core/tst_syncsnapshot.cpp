#include "ApacheWebDav.h"
#include "SyncDevice.h"

#include "sync/SyncFormat.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

using Auth = ApacheWebDav::Auth;

// A compacted snapshot larger than one part: an account whose computers hold more items than a part
// takes, synced often enough that one of them writes a snapshot; computers joining it later.
class TestSyncSnapshot : public QObject
{
    Q_OBJECT

private:
    ApacheWebDav m_apache;
    std::unique_ptr<SyncDevice> m_home;
    std::unique_ptr<SyncDevice> m_work;
    QStringList m_parts; // the snapshot's part files, in order
    int m_copies = 0;

    static constexpr int kNotes = 2 * SyncFormat::batchItems + 100;
    static QString syncFolder(const QString &account) { return account + QStringLiteral("/orvalen/sync/"); }
    WebDavClient::Account account(const QString &folder) const
    {
        return {m_apache.url(Auth::Basic) + QLatin1Char('/') + folder, ApacheWebDav::user(), ApacheWebDav::password()};
    }
    QString onDisk(const QString &relative) const
    {
        return m_apache.storagePath(Auth::Basic) + QLatin1Char('/') + relative;
    }
    // The names of the files in a folder of the account, sorted.
    QStringList files(const QString &folder) const { return QDir(onDisk(folder)).entryList(QDir::Files, QDir::Name); }
    // A copy of the account `from`, file by file, so that a computer joining it changes nothing the
    // other cases see.
    QString copyOf(const QString &from)
    {
        const QString to = QStringLiteral("copy%1").arg(++m_copies);
        m_apache.plantFolder(Auth::Basic, to);
        const QDir root(onDisk(from));
        for (QDirIterator it(root.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                m_apache.plantFile(Auth::Basic, to + QLatin1Char('/') + root.relativeFilePath(f.fileName()),
                                   f.readAll());
        }
        return to;
    }
    // The requests of the access log since `from` that read files of `folder` in the account.
    QStringList reads(qsizetype from, const QString &account, const QString &folder) const
    {
        const QRegularExpression read(
            QStringLiteral("^GET .*/%1/orvalen/sync/%2/[^/]+ 200$").arg(QRegularExpression::escape(account), folder));
        return m_apache.accessLog().mid(from).filter(read);
    }
    static void sameFiles(const QString &dir, const QString &expected)
    {
        const QStringList names = QDir(expected).entryList(QDir::Files, QDir::Name);
        QCOMPARE(QDir(dir).entryList(QDir::Files, QDir::Name), names);
        for (const QString &name : names) {
            QFile a(QDir(dir).filePath(name)), b(QDir(expected).filePath(name));
            QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
            QVERIFY2(a.readAll() == b.readAll(), qPrintable(name));
        }
    }

private Q_SLOTS:
    // Home writes a diary of more notes than two batches hold (with a category, trashed notes, a
    // picture and a purged note), work adds a picture of its own, and both edit and sync in turn
    // until one of them has written a snapshot; then each changes one note more, after it.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        if (!ApacheWebDav::isInstalled())
            QSKIP("apache2 with its dav and auth modules is not installed (scripts/setup.sh installs it)");
        QVERIFY2(m_apache.start(), qPrintable(m_apache.errorText()));
        m_apache.plantFolder(Auth::Basic, QStringLiteral("shared"));
        m_home = std::make_unique<SyncDevice>(account(QStringLiteral("shared")), QStringLiteral("家里"));
        m_work = std::make_unique<SyncDevice>(account(QStringLiteral("shared")), QStringLiteral("公司"));
        SyncDevice &home = *m_home;
        SyncDevice &work = *m_work;

        const int64_t trip = home.addCategory(QStringLiteral("旅行"));
        home.onWorker([&home, trip] {
            home.db.getDB().transaction([&] {
                NoteRepositoryImpl *repo = home.db.noteDao().noteRepository();
                for (int i = 0; i < kNotes; ++i) {
                    Note n;
                    n.title = QStringLiteral("第 %1 篇").arg(i);
                    n.content = QStringLiteral("文 %1").arg(i);
                    n.categoryId = i % 3 == 0 ? trip : -1;
                    n.isRemove = i % 97 == 0 ? 1 : 0;
                    n.id = repo->freeIdNow(i + 1);
                    repo->insertNow(n);
                }
            });
        });
        home.addWithPicture(QStringLiteral("海边"));
        const int64_t gone = home.add(QStringLiteral("删掉的"), QStringLiteral("不留"));
        home.sync();
        work.addWithPicture(QStringLiteral("山上"));
        work.sync();
        home.purge(gone);
        const int64_t mine = home.add(QStringLiteral("家里的"), QStringLiteral("0"));
        const int64_t theirs = work.add(QStringLiteral("公司的"), QStringLiteral("0"));
        const QString snapshots = syncFolder(QStringLiteral("shared")) + QStringLiteral("snapshots");
        for (int i = 1; i <= SyncFormat::snapshotEvery + 2 && files(snapshots).isEmpty(); ++i) {
            SyncDevice &d = i % 2 ? home : work;
            d.change(i % 2 ? mine : theirs, [i](Note &n) { n.content = QString::number(i); });
            d.sync();
        }
        m_parts = files(snapshots);
        QVERIFY2(m_parts.size() >= 2, qPrintable(m_parts.join(QLatin1Char(' '))));
        const QRegularExpression part(
            QStringLiteral("^[0-9]{12}-[0-9a-f]{32}-[0-9]{4}-%1\\.json$").arg(m_parts.size(), 4, 10, QLatin1Char('0')));
        for (const QString &name : std::as_const(m_parts))
            QVERIFY2(part.match(name).hasMatch(), qPrintable(name)); // one snapshot, every part named
        home.change(mine, [](Note &n) { n.isRemove = 1; });
        work.change(theirs, [](Note &n) { n.content = QStringLiteral("快照之后"); });
        for (SyncDevice *d : {&home, &work, &home})
            d->sync();
        QCOMPARE(home.contents(), work.contents());
        QVERIFY(home.notes().size() > kNotes);
    }

    void join_getsEverything_data()
    {
        QTest::addColumn<int>("missing"); // the part deleted from the server, 0 for none
        QTest::addRow("every part there") << 0;
        QTest::addRow("first part missing") << 1;
        QTest::addRow("last part missing") << -1;
    }
    // A computer joining reads each part of the snapshot once and only the batches after it; with a
    // part gone it cannot trust the snapshot and reads every batch instead. Either way it ends with
    // the same notes, categories and pictures, sends nothing back, and a computer joining after it
    // ends the same too.
    void join_getsEverything()
    {
        QFETCH(int, missing);
        const QString copy = copyOf(QStringLiteral("shared"));
        if (missing != 0) {
            const QString part = m_parts.at(missing > 0 ? missing - 1 : m_parts.size() - 1);
            QVERIFY(QFile::remove(onDisk(syncFolder(copy) + QStringLiteral("snapshots/") + part)));
        }
        const qsizetype batches = files(syncFolder(copy) + QStringLiteral("batches")).size();

        SyncDevice late(account(copy), QStringLiteral("新电脑"));
        const qsizetype before = m_apache.accessLog().size();
        QCOMPARE(late.sync().uploaded, 0);
        const qsizetype partsRead = reads(before, copy, QStringLiteral("snapshots")).size();
        const qsizetype batchesRead = reads(before, copy, QStringLiteral("batches")).size();
        if (missing == 0) {
            QCOMPARE(partsRead, m_parts.size());
            QVERIFY2(batchesRead <= 3, qPrintable(QString::number(batchesRead)));
        } else {
            QCOMPARE(partsRead, 0);
            QCOMPARE(batchesRead, batches);
        }
        QCOMPARE(late.contents(), m_home->contents());
        sameFiles(late.imageDir(), m_home->imageDir());
        QCOMPARE(late.sync().uploaded, 0);

        SyncDevice later(account(copy), QStringLiteral("第三台"));
        QCOMPARE(later.sync().uploaded, 0);
        QCOMPARE(later.contents(), m_home->contents());
        sameFiles(later.imageDir(), m_home->imageDir());
    }
};

QTEST_GUILESS_MAIN(TestSyncSnapshot)
#include "tst_syncsnapshot.moc"
