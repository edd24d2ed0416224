/*
 * Builds the WebDAV card and routes its buttons through a WebdavManager, reading and writing the
 * stored account in NoteHive. Backup and restore each first log in synchronously through doLogin,
 * and only on success hand the job to the manager, whose runningChanged and progressChanged
 * signals drive the progress row and the cancel button. m_runningText is set just before a job
 * starts, so setRunning shows the matching text. refresh redraws the account button and the
 * last-login line from NoteHive after every login, stamp or dialog answer. Asynchronous callbacks
 * hold a QPointer to the card and do nothing once it is gone.
 */
#include "cloud/CloudWebdavItemWidget.h"

#include "backup/WebdavManager.h"
#include "base/DateUtil.h"
#include "base/Errors.h"
#include "cloud/CloudDialogUtil.h"
#include "controls/MessageBar.h"
#include "prefs/NoteHive.h"
#include "theme/Theme.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Shared by every button on the card; 36 px gives them a common height, which the cancel button
// lowers to 24 afterwards.
QPushButton *makeButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(36);
    return button;
}

void paint(QPushButton *button, const QColor &background, const QColor &foreground)
{
    // The pressed state uses the same background passed through QColor::darker(108), a slightly
    // darker shade, so each call needs only the two base colours.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 6px;"
                                         " padding: 6px 16px; font-size: 14px; }"
                                         "QPushButton:pressed { background: %3; }")
                              .arg(background.name(), foreground.name(), background.darker(108).name()));
}

} // namespace

CloudWebdavItemWidget::CloudWebdavItemWidget(const CloudInfo &info, WebdavManager *manager, NoteHive &hive,
                                             QWidget *parent)
    : CloudCardWidget(info, parent), m_manager(manager), m_hive(hive)
{
    m_account = makeButton(QString(), this);
    m_account->setObjectName(QStringLiteral("webdavAccount"));
    m_lastLogin = new QLabel(this);
    m_lastLogin->setObjectName(QStringLiteral("webdavLastLogin"));
    m_lastLogin->setAlignment(Qt::AlignCenter);
    QFont f = m_lastLogin->font();
    f.setPixelSize(12);
    m_lastLogin->setFont(f);
    m_lastLogin->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::palette().secondaryText)));
    // Keeping its size while hidden stops the buttons below from moving when no account is stored
    // and refresh hides the label.
    QSizePolicy keep = m_lastLogin->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_lastLogin->setSizePolicy(keep);
    actionLayout()->addWidget(m_account);
    actionLayout()->addWidget(m_lastLogin);

    m_backup = makeButton(QStringLiteral("备份"), this);
    m_restore = makeButton(QStringLiteral("还原"), this);
    for (QPushButton *b : {m_backup, m_restore})
        paint(b, Theme::palette().pageBackground, Theme::palette().secondaryText);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(m_backup, 1);
    row->addWidget(m_restore, 1);
    actionLayout()->addLayout(row);

    m_cancel = makeButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("webdavCancel"));
    m_cancel->setMinimumHeight(24);
    paint(m_cancel, Theme::palette().pageBackground, Theme::palette().secondaryText);
    // Same reason as for the login label: the progress row keeps its layout whether or not the
    // cancel button is shown.
    QSizePolicy keepCancel = m_cancel->sizePolicy();
    keepCancel.setRetainSizeWhenHidden(true);
    m_cancel->setSizePolicy(keepCancel);
    addProgressRow()->addWidget(m_cancel);
    // Starts hidden and idle, before the manager's runningChanged is connected.
    setRunning(false);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // Disabled at once so that repeated clicks call cancel only once; setRunning enables it
        // again on the next run.
        m_cancel->setEnabled(false);
        m_manager->cancel();
    });
    connect(m_manager, &WebdavManager::progressChanged, progressBar(), &QProgressBar::setValue);
    connect(m_manager, &WebdavManager::runningChanged, this, &CloudWebdavItemWidget::setRunning);

    connect(m_account, &QPushButton::clicked, this, &CloudWebdavItemWidget::showLoginLogic);
    connect(m_backup, &QPushButton::clicked, this, &CloudWebdavItemWidget::doBackup);
    connect(m_restore, &QPushButton::clicked, this, &CloudWebdavItemWidget::doRestore);
    showReportsOf(m_manager);
    // A job that went through shows the account answered: its login time is now.
    connect(m_manager, &WebdavManager::reported, this, [this](const QString &, bool success) {
        if (success)
            stampLogin();
    });
    // Draws the account part from whatever NoteHive holds when the card is built.
    refresh();
}

void CloudWebdavItemWidget::setRunning(bool running)
{
    showProgress(running, m_runningText);
    m_cancel->setVisible(running);
    m_cancel->setEnabled(running);
}

void CloudWebdavItemWidget::refresh()
{
    const std::optional<WebDavInfo> stored = m_hive.getWebDav();
    // Without a stored account the button becomes the accent-coloured login call and the
    // last-login line is emptied and hidden.
    if (!stored) {
        m_account->setText(QStringLiteral("登录WebDav"));
        paint(m_account, Theme::palette().accent, Theme::palette().onAccent);
        m_lastLogin->clear();
        m_lastLogin->setVisible(false);
        return;
    }
    m_account->setText(QStringLiteral("已登录"));
    paint(m_account, Theme::palette().accentTint, Theme::palette().accent);
    const QString when =
        stored->lastLoginTime < 0 ? QStringLiteral("从未") : DateUtil::getTimeText(stored->lastLoginTime);
    m_lastLogin->setText(QStringLiteral("上次登录时间:") + when);
    m_lastLogin->setVisible(true);
}

void CloudWebdavItemWidget::showLoginLogic()
{
    qInfo().noquote() << QStringLiteral("登录");
    // The dialog can answer after the card is destroyed; the QPointer is null then and the
    // callback returns without touching it.
    QPointer<CloudWebdavItemWidget> self(this);
    CloudDialogUtil::showWebDavLoginDialog(
        this, m_manager->impl().network(), m_hive.getWebDav(), [self](std::optional<WebDavInfo> info) {
            if (!self)
                return;
            // An empty answer stores nothing and leaves the card as it was, apart from the
            // message.
            if (!info) {
                MessageBar::show(self, QStringLiteral("登录信息为空，登录Webdav失败"));
                return;
            }
            // Stored first so that refresh reads the new account and switches the button to "已登录".
            self->m_hive.putWebDav(*info);
            self->refresh();
        });
}

void CloudWebdavItemWidget::stampLogin()
{
    // The stamp goes into NoteHive and refresh then shows the new time.
    WebdavManager::stampLogin(m_hive);
    refresh();
}

bool CloudWebdavItemWidget::doLogin()
{
    bool ok = false;
    // Any exception from the manager's login is logged and counted as a failure rather than passed
    // to the caller.
    try {
        // The login time is stamped once the server has answered for the account.
        ok = m_manager->doLogin(m_hive, false);
    } catch (const std::exception &e) {
        qWarning().noquote() << "webdav_login_failed = " + errorMessage(e);
    }
    // Redrawn whether or not the login worked, since the stored account may have changed during
    // the attempt; callers stop on false.
    refresh();
    if (!ok)
        MessageBar::show(this, QStringLiteral("登录失败"));
    return ok;
}

void CloudWebdavItemWidget::doBackup()
{
    if (!doLogin())
        return;
    // Set before runBackup, so the runningChanged that the manager sends shows this text in
    // setRunning.
    m_runningText = QStringLiteral("正在备份…");
    m_manager->runBackup();
}

void CloudWebdavItemWidget::doRestore()
{
    if (!doLogin())
        return;
    QPointer<CloudWebdavItemWidget> self(this);
    // fetch lists the remote archives; both continuations run in the card's context and check the
    // QPointer before touching it.
    m_manager->fetch()
        .then(this,
              [self](const QList<AssetItem> &items) {
                  if (!self)
                      return;
                  // A successful listing proves the account answered, so its login time is stamped
                  // even when no archive is found.
                  self->stampLogin();
                  if (items.isEmpty()) {
                      MessageBar::show(self, QStringLiteral("还没有备份"));
                      return;
                  }
                  CloudDialogUtil::showWebdavList(self, items, [self](std::optional<AssetItem> item) {
                      if (!self)
                          return;
                      if (!item) {
                          qInfo().noquote() << "assetItem is null";
                          return;
                      }
                      // The archive is described once downloaded, before anything is replaced.
                      self->m_runningText = QStringLiteral("正在还原…");
                      // The manager hands over a summary of the downloaded archive; askRestore
                      // shows it and its answer goes back to the manager, which decides from it
                      // whether to replace anything.
                      self->m_manager->runRestore(*item, [self](const QString &summary) {
                          return CloudDialogUtil::askRestore(self.data(), summary);
                      });
                  });
              })
        .onFailed(this, [self](const std::exception &e) {
            qWarning().noquote() << "webdav_list_failed = " + errorMessage(e);
            if (self)
                MessageBar::show(self, QStringLiteral("还原失败：") + WebdavManager::describe(e));
        });
}
