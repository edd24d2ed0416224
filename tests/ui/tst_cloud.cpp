// The cloud page and the flows of its local card, driven through the dialog seams.
#include "GateInterceptor.h"
#include "Records.h"
#include "TestDataDir.h"
#include "backup/InterceptorChain.h"
#include "backup/LocalManager.h"
#include "cloud/CloudItemRouteWidget.h"
#include "cloud/CloudLocalItemWidget.h"
#include "cloud/CloudWidget.h"
#include "controls/ConfirmDialogUtil.h"
#include "controls/SnakeUtil.h"
#include "paths/AppPath.h"
#include "store/AppDB.h"

#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QtTest>

#include <optional>

namespace {

const QString kUntouched = QStringLiteral("(no message)");

} // namespace

class TestCloud : public QObject
{
    Q_OBJECT

private:
    std::optional<TestDataDir> m_data;
    std::optional<CloudWidget> m_page;

    CloudLocalItemWidget *localCard() const
    {
        return qobject_cast<CloudLocalItemWidget *>(m_page->cells().at(0)->card());
    }
    QString outDir() const { return m_data->filePath(QStringLiteral("out")); }
    QStringList outFiles() const { return QDir(outDir()).entryList(QDir::Files | QDir::Hidden); }

private slots:
    void init();
    void cleanup();

    void page_showsLocalThenWebdavCards_stackingWhenNarrow();
    void backup_folderCancelled_writesAndShowsNothing();
    void import_refusedPicks_data();
    void import_refusedPicks();
    void backupThenImport_showsSuccessAndRestores();
    void import_notAnArchive_namesTheCause();
    void backup_whileAnotherJobRuns_isRefusedWithAMessage();
    void backup_refusedWhileTheCardsJobRuns_keepsItsProgressShown();
    void import_asksFirst_andCancelChangesNothing();
};

void TestCloud::init()
{
    m_data.emplace();
    AppDB::instance().open(AppPath::getDatabaseDir()).waitForFinished();
    QDir().mkpath(outDir());
    SnakeUtil::show(nullptr, kUntouched);
    m_page.emplace();
    m_page->resize(1200, 800);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(&*m_page));
}

void TestCloud::cleanup()
{
    QTRY_VERIFY(!InterceptorChain::isRunning());
    ConfirmDialogUtil::setNextAnswer(std::nullopt);
    CloudLocalItemWidget::setNextFolder(std::nullopt);
    CloudLocalItemWidget::setNextFile(std::nullopt);
    m_page.reset();
    AppDB::instance().close();
    m_data.reset();
}

void TestCloud::page_showsLocalThenWebdavCards_stackingWhenNarrow()
{
    const auto &cells = m_page->cells();
    QCOMPARE(cells.size(), 2);
    QCOMPARE(cells[0]->info().title, QStringLiteral("本地备份"));
    QCOMPARE(cells[0]->info().iconPath, QStringLiteral("assets/images/ic_folder.svg"));
    QCOMPARE(cells[1]->info().title, QStringLiteral("Webdav"));
    QVERIFY(localCard());
    QCOMPARE(localCard()->backupButton()->text(), QStringLiteral("备份"));
    QCOMPARE(localCard()->restoreButton()->text(), QStringLiteral("恢复"));
    QVERIFY(!localCard()->progressBar()->isVisible());

    // Wide: one row, cells at most 375 wide and 258 high.
    QCOMPARE(cells[0]->y(), cells[1]->y());
    QVERIFY(cells[1]->x() > cells[0]->x());
    QVERIFY(cells[0]->width() <= CloudWidget::maxCellWidth);
    QCOMPARE(cells[0]->height(), CloudWidget::cellHeight);

    m_page->resize(480, 800);
    QTRY_COMPARE(m_page->columnCount(), 1);
    QTRY_COMPARE(cells[0]->x(), cells[1]->x());
    QVERIFY(cells[1]->y() >= cells[0]->y() + CloudWidget::cellHeight);
}

void TestCloud::backup_folderCancelled_writesAndShowsNothing()
{
    CloudLocalItemWidget::setNextFolder(QString());
    localCard()->backupButton()->click();
    QVERIFY(!InterceptorChain::isRunning());
    QVERIFY(!localCard()->progressBar()->isVisible());
    QCoreApplication::processEvents();
    QCOMPARE(SnakeUtil::lastMessage(), kUntouched);
    QVERIFY(!QFileInfo::exists(AppPath::getTempDir() + QStringLiteral("/backup")));
    QVERIFY(outFiles().isEmpty());
}

void TestCloud::import_refusedPicks_data()
{
    QTest::addColumn<QString>("pick");
    QTest::addColumn<QString>("message");
    QTest::addRow("dialog cancelled") << QString() << QStringLiteral("选中的路径为空");
    QTest::addRow("zip in capitals") << QStringLiteral("/tmp/2023-05-01-14-30-backup.ZIP")
                                     << QStringLiteral("不支持的导入格式,目前仅支持json和zip");
    QTest::addRow("other type") << QStringLiteral("/tmp/notes.txt")
                                << QStringLiteral("不支持的导入格式,目前仅支持json和zip");
}

void TestCloud::import_refusedPicks()
{
    QFETCH(QString, pick);
    QFETCH(QString, message);
    const int asked = ConfirmDialogUtil::shownCount();
    CloudLocalItemWidget::setNextFile(pick);
    localCard()->restoreButton()->click();
    QCOMPARE(SnakeUtil::lastMessage(), message);
    QVERIFY(!InterceptorChain::isRunning());
    // Nothing to confirm for a pick that is refused anyway.
    QCOMPARE(ConfirmDialogUtil::shownCount(), asked);
}

void TestCloud::backupThenImport_showsSuccessAndRestores()
{
    NoteDao &notes = AppDB::instance().noteDao();
    notes.insert(Records::note(11, 11, QStringLiteral("备份前"))).waitForFinished();

    CloudLocalItemWidget::setNextFolder(outDir());
    localCard()->backupButton()->click();
    QVERIFY(localCard()->progressBar()->isVisible());
    QTRY_COMPARE(SnakeUtil::lastMessage(), QStringLiteral("操作成功"));
    QTRY_VERIFY(!localCard()->progressBar()->isVisible());
    QCOMPARE(outFiles().size(), 1);
    QVERIFY(outFiles()[0].endsWith(QStringLiteral("-backup.zip")));

    notes.restore({Records::note(12, 12, QStringLiteral("备份后"))}).waitForFinished();
    SnakeUtil::show(nullptr, kUntouched);
    CloudLocalItemWidget::setNextFile(QDir(outDir()).filePath(outFiles()[0]));
    ConfirmDialogUtil::setNextAnswer(true);
    localCard()->restoreButton()->click();
    QTRY_COMPARE(SnakeUtil::lastMessage(), QStringLiteral("操作成功"));
    const QList<Note> live = notes.getByTimeDesc().result();
    QCOMPARE(live.size(), 1);
    QCOMPARE(live[0].title, QStringLiteral("备份前"));
}

void TestCloud::import_notAnArchive_namesTheCause()
{
    const QString file = QDir(outDir()).filePath(QStringLiteral("fake.zip"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a zip");
    f.close();
    CloudLocalItemWidget::setNextFile(file);
    ConfirmDialogUtil::setNextAnswer(true);
    localCard()->restoreButton()->click();
    QTRY_VERIFY(SnakeUtil::lastMessage() != kUntouched);
    QVERIFY2(SnakeUtil::lastMessage().startsWith(QStringLiteral("恢复失败：所选文件不是zip压缩包")),
             qPrintable(SnakeUtil::lastMessage()));
}

void TestCloud::backup_whileAnotherJobRuns_isRefusedWithAMessage()
{
    QSemaphore gate;
    auto running = InterceptorChain::run(AssetItem{}, {std::make_shared<GateInterceptor>(&gate)});
    CloudLocalItemWidget::setNextFolder(outDir());
    localCard()->backupButton()->click();
    QTRY_COMPARE(SnakeUtil::lastMessage(), QStringLiteral("备份失败：已有备份或恢复正在进行，请稍后再试"));
    gate.release();
    running.waitForFinished();
    QVERIFY(outFiles().isEmpty());
}

void TestCloud::backup_refusedWhileTheCardsJobRuns_keepsItsProgressShown()
{
    LocalManager *manager = m_page->cells().at(0)->localManager();
    QSemaphore gate;
    auto running = manager->run(AssetItem{}, {std::make_shared<GateInterceptor>(&gate)});
    QVERIFY(localCard()->progressBar()->isVisible());

    CloudLocalItemWidget::setNextFolder(outDir());
    localCard()->backupButton()->click();
    QTRY_COMPARE(SnakeUtil::lastMessage(), QStringLiteral("备份失败：已有备份或恢复正在进行，请稍后再试"));
    QCoreApplication::processEvents();
    QVERIFY(manager->isRunning());
    QVERIFY(localCard()->progressBar()->isVisible());

    // The held job still reports its end.
    gate.release();
    QTRY_VERIFY(!localCard()->progressBar()->isVisible());
    QVERIFY(!manager->isRunning());
    running.waitForFinished();
}

void TestCloud::import_asksFirst_andCancelChangesNothing()
{
    NoteDao &notes = AppDB::instance().noteDao();
    notes.insert(Records::note(21, 21, QStringLiteral("备份里的"))).waitForFinished();
    CloudLocalItemWidget::setNextFolder(outDir());
    localCard()->backupButton()->click();
    QTRY_COMPARE(SnakeUtil::lastMessage(), QStringLiteral("操作成功"));
    QTRY_VERIFY(!InterceptorChain::isRunning());
    const QString archive = QDir(outDir()).filePath(outFiles().value(0));
    notes.restore({Records::note(22, 22, QStringLiteral("现在的"))}).waitForFinished();
    const QString picture = AppPath::getAssetsDir() + QStringLiteral("image/now.png");
    QVERIFY(QDir().mkpath(QFileInfo(picture).path()));
    QFile(picture).open(QIODevice::WriteOnly);

    // "取消": the diary stays as it is and nothing runs.
    SnakeUtil::show(nullptr, kUntouched);
    const int asked = ConfirmDialogUtil::shownCount();
    ConfirmDialogUtil::setNextAnswer(false);
    CloudLocalItemWidget::setNextFile(archive);
    localCard()->restoreButton()->click();
    QCOMPARE(ConfirmDialogUtil::shownCount(), asked + 1);
    QVERIFY(!InterceptorChain::isRunning());
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QVERIFY(!InterceptorChain::isRunning());
    QVERIFY(!localCard()->progressBar()->isVisible());
    QCOMPARE(SnakeUtil::lastMessage(), kUntouched);
    QList<Note> live = notes.getByTimeDesc().result();
    QCOMPARE(live.size(), 1);
    QCOMPARE(live[0].title, QStringLiteral("现在的"));
    QVERIFY(QFileInfo::exists(picture));

    // "确定": the archive replaces it.
    ConfirmDialogUtil::setNextAnswer(true);
    CloudLocalItemWidget::setNextFile(archive);
    localCard()->restoreButton()->click();
    QCOMPARE(ConfirmDialogUtil::shownCount(), asked + 2);
    QTRY_COMPARE(SnakeUtil::lastMessage(), QStringLiteral("操作成功"));
    live = notes.getByTimeDesc().result();
    QCOMPARE(live.size(), 1);
    QCOMPARE(live[0].title, QStringLiteral("备份里的"));
}

QTEST_MAIN(TestCloud)
#include "tst_cloud.moc"
