#include "shell/MainWindow.h"

#include "app/AppContext.h"
#include "backup/AutoBackup.h"
#include "backup/BackupJobRunner.h"
#include "controls/ConfirmDialogUtil.h"
#include "controls/MessageBar.h"
#include "prefs/NoteHive.h"
#include "shell/AppLockScreen.h"
#include "shell/CornerRibbonWidget.h"
#include "shell/HomeLeftPanel.h"
#include "shell/HomePage.h"
#include "state/SettingProvider.h"
#include "sync/SyncRunner.h"
#include "theme/Theme.h"
#include "theme/ThemeNotifier.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QResizeEvent>
#include <QTimer>

namespace {

// "备份正在进行，确定退出？" and its kin, by what the job is doing now.
QString closeQuestion(JobActivity activity)
{
    switch (activity) {
    case JobActivity::Restore:
        return QStringLiteral("恢复正在进行，确定退出？");
    case JobActivity::Upload:
        return QStringLiteral("上传正在进行，确定退出？");
    case JobActivity::Download:
        return QStringLiteral("下载正在进行，确定退出？");
    case JobActivity::Backup:
    case JobActivity::None:
        break;
    }
    return QStringLiteral("备份正在进行，确定退出？");
}

} // namespace

MainWindow::MainWindow(const UiContext &ui, SettingProvider *settings, UserProvider *user, QWidget *parent)
    : QMainWindow(parent), m_ui(ui), m_settings(settings), m_user(user),
      m_sync(new SyncRunner(ui.app.db(), ui.app.network(), ui.app.hive(), this))
{
    m_ui.sync = m_sync;
    setWindowTitle(QStringLiteral("Orvalen"));
    setLayoutDirection(Qt::LeftToRight);
    m_home = new HomePage(m_ui, m_settings, m_user, this);
    setCentralWidget(m_home);
    m_ribbon = new CornerRibbonWidget(QStringLiteral("测试版"), this);
    m_ribbon->raise();
    connect(m_home, &HomePage::panelChanged, this, &MainWindow::updateMinimumSize);
    // The settings page stores the look; the window puts it in force, and every page follows.
    connect(m_settings, &SettingProvider::themeModeChanged, this,
            [this] { Theme::setMode(ThemeMode(m_settings->getThemeMode())); });
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, &MainWindow::restyle);
    updateMinimumSize();
    resize(1280, 800);
    m_idle = new QTimer(this);
    m_idle->setSingleShot(true);
    connect(m_idle, &QTimer::timeout, this, &MainWindow::lockNow);
    qApp->installEventFilter(this);
    if (!m_ui.app.hive().getAppLockHash().isEmpty())
        lockNow();
    else
        restartIdle();
    // Backups that run themselves: one that is due starts now; a failure is told once in the bar.
    connect(&m_ui.app.autoBackup(), &AutoBackup::failed, this,
            [this](const QString &message) { MessageBar::show(this, message); });
    m_ui.app.autoBackup().runIfDue();
}

void MainWindow::lockNow()
{
    if (m_lock || m_ui.app.hive().getAppLockHash().isEmpty())
        return;
    m_home->hide();
    m_lock = new AppLockScreen(m_ui.app.hive(), this);
    m_lock->setGeometry(rect());
    m_lock->show();
    m_lock->raise();
    m_ribbon->raise();
    connect(m_lock, &AppLockScreen::unlocked, this, &MainWindow::unlock);
}

void MainWindow::unlock()
{
    if (!m_lock)
        return;
    m_lock->hide();
    m_lock->deleteLater();
    m_lock = nullptr;
    m_home->show();
    restartIdle();
}

void MainWindow::restartIdle()
{
    const int minutes = m_ui.app.hive().getAppLockIdleMinutes();
    if (m_lock || minutes <= 0 || m_ui.app.hive().getAppLockHash().isEmpty()) {
        m_idle->stop();
        return;
    }
    m_idle->start(minutes * 60 * 1000);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        if (!m_lock && m_idle)
            restartIdle();
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::updateMinimumSize()
{
    // The height is the layouts' own: the panels keep their entries and foot apart.
    const int panel = m_home->panel() ? m_home->panel()->width() : 0;
    setMinimumWidth(panel + 1 + minimumPageWidth);
}

void MainWindow::restyle()
{
    m_home->restyle();
    m_ribbon->update();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    m_ribbon->move(width() - m_ribbon->width(), 0);
    if (m_lock)
        m_lock->setGeometry(rect());
    m_ribbon->raise();
}

void MainWindow::showPage(PageId page)
{
    m_home->getItemFunctions(page);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    BackupJobRunner &jobs = m_ui.app.jobs();
    const JobActivity activity = jobs.activity();
    // A changed diary gets its automatic backup before the window goes, waited for a few seconds at most.
    if (!m_autoBackupDone && (activity == JobActivity::None || m_ui.app.autoBackup().isRunning())) {
        QFuture<void> last = m_ui.app.autoBackup().beforeExit();
        if (!last.isFinished()) {
            event->ignore();
            hide();
            last.then(this, [this] {
                m_autoBackupDone = true;
                // The close may go on to the sync before exit; the process ends only once it is closed.
                // A hidden window's close does not count as the last window closing.
                if (close())
                    QCoreApplication::quit();
            });
            return;
        }
    }
    if (activity == JobActivity::None) {
        if (m_exitSynced || !m_sync->isAutomatic()) {
            m_closeAfterSync = false;
            QMainWindow::closeEvent(event);
            return;
        }
        // Hidden at once; the process ends when the last sync has ended or had its time.
        event->ignore();
        m_exitSynced = true;
        m_closeAfterSync = true;
        hide();
        m_sync->syncBeforeExit(exitSyncLimitMs).then(this, [this] {
            if (close())
                QCoreApplication::quit();
        });
        return;
    }
    event->ignore();
    if (m_closeAfterJob || m_asking)
        return;
    m_asking = true;
    ConfirmDialogUtil::showConfirmDialog(
        this, QStringLiteral("退出"),
        closeQuestion(activity) + QStringLiteral("\n退出会取消这项工作，日记保持原样或完整地换成备份中的内容。"),
        QStringLiteral("等待完成"), QStringLiteral("退出"), [this, &jobs](bool quit) {
            m_asking = false;
            if (!quit || !jobs.isRunning()) {
                if (quit)
                    close();
                return;
            }
            m_closeAfterJob = true;
            jobs.cancel();
            hide();
            // The job stops at its next safe point; the window closes after it, so the process
            // never exits with a job half done.
            jobs.idle().then(this, [this] {
                close();
                // A hidden window's close does not count as the last window closing.
                QCoreApplication::quit();
            });
        });
}
