#pragma once

#include "notes/NoteCardDelegate.h"
#include "notes/TimelineWidget.h"
#include "shell/PageTable.h"
#include "state/UiContext.h"

#include <QMainWindow>

class CornerRibbonWidget;
class HomePage;
class SettingProvider;
class UserProvider;

// The application's one window: the home page under the "测试版" corner ribbon.
class AppLockScreen;
class QTimer;
class SyncRunner;

class MainWindow final : public QMainWindow
{
    Q_OBJECT
public:
    // The two state objects are shared with the pages and outlive the window.
    MainWindow(const UiContext &ui, SettingProvider *settings, UserProvider *user, QWidget *parent = nullptr);

    SettingProvider *settingProvider() const { return m_settings; }
    UserProvider *userProvider() const { return m_user; }
    HomePage *homePage() const { return m_home; }
    void showPage(PageId page);

    // The least room right of the panel: the note list at its narrowest, and the editor's top row
    // up to its date with the corner ribbon beside it, not over it. With the wide panel the window
    // still fits 1000 pixels.
    static constexpr int minimumPageWidth = NoteCardDelegate::listMinWidth + TimelineWidget::editorMinWidth;

    // True once the person chose "退出" while a job ran: the window is hidden and closes for good
    // as soon as the job has stopped.
    bool isClosingAfterJob() const { return m_closeAfterJob; }
    // The window's sync of the diary: the cloud page's sync card drives it, its automatic mode runs
    // while the window is open.
    SyncRunner *syncRunner() const { return m_sync; }
    // True from a close in the automatic sync mode until the last sync has ended or had its time: the
    // window is hidden meanwhile, then closes for good.
    bool isClosingAfterSync() const { return m_closeAfterSync; }
    static constexpr int exitSyncLimitMs = 5000;

    // The app lock: while locked the window shows only AppLockScreen and hides every page. The window
    // locks at start when a lock is set, and again after the idle minutes set with it.
    bool isLocked() const { return m_lock != nullptr; }
    void lockNow();
    AppLockScreen *lockScreen() const { return m_lock; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Any input to the window restarts the idle time of the app lock.
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Closing while a backup, restore or transfer runs asks first: "等待完成" keeps the window and its
    // progress, "退出" cancels the job and closes once it has stopped cleanly. Without a job, the
    // automatic sync mode sends the last edits up first, for at most exitSyncLimitMs.
    void closeEvent(QCloseEvent *event) override;

private:
    // The least window width for the panel shown.
    void updateMinimumSize();
    // Draws everything again in the palette now in force.
    void restyle();

    UiContext m_ui;
    SettingProvider *m_settings;
    UserProvider *m_user;
    HomePage *m_home;
    CornerRibbonWidget *m_ribbon;
    bool m_closeAfterJob = false;
    SyncRunner *m_sync;
    bool m_closeAfterSync = false;
    bool m_exitSynced = false;
    bool m_asking = false;
    bool m_autoBackupDone = false; // the automatic backup before exit has had its turn
    AppLockScreen *m_lock = nullptr;
    QTimer *m_idle = nullptr;
    void unlock();
    void restartIdle();
};
