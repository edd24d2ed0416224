#pragma once

#include "cloud/CloudCardWidget.h"

class QLabel;
class QPushButton;
class NoteHive;
class WebdavManager;

// The "Webdav" card: the account button ("登录WebDav" without a stored account, "已登录" with one,
// and below it "上次登录时间:" with the date of the last login, "从未" before the first), and the
// buttons "备份" and "还原". While a backup or restore runs, a progress bar shows how far it has
// come, with "取消" beside it to stop the transfer. Every outcome shows in the message bar.
class CloudWebdavItemWidget final : public CloudCardWidget
{
    Q_OBJECT
public:
    // `manager` does the work; it must outlive the card.
    CloudWebdavItemWidget(const CloudInfo &info, WebdavManager *manager, NoteHive &hive, QWidget *parent = nullptr);

    // Opens the login dialog and stores the account it yields (one the server answered for).
    void showLoginLogic();
    // Logs the stored account in and backs up to it.
    void doBackup();
    // Logs in, lists the remote archives, asks which one and for confirmation, then restores it.
    void doRestore();
    // Redraws the account part from the stored account.
    void refresh();

    QPushButton *accountButton() const { return m_account; }
    QLabel *lastLoginLabel() const { return m_lastLogin; }
    QPushButton *backupButton() const { return m_backup; }
    QPushButton *restoreButton() const { return m_restore; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    bool doLogin();
    void stampLogin();
    void setRunning(bool running);

    WebdavManager *m_manager;
    NoteHive &m_hive;
    QPushButton *m_account;
    QLabel *m_lastLogin;
    QPushButton *m_backup;
    QPushButton *m_restore;
    QPushButton *m_cancel;
    QString m_runningText;
};
