/*
 * Builds one cell of the cloud page from its CloudInfo type. It creates the manager or runner that
 * type needs, gives the managers key and check sources that read NoteHive, and puts the matching
 * card in a margin-free layout.
 */
#include "cloud/CloudItemRouteWidget.h"

#include "app/AppContext.h"
#include "backup/LocalManager.h"
#include "backup/WebdavManager.h"
#include "cloud/CloudAutoBackupItemWidget.h"
#include "cloud/CloudEncryptionItemWidget.h"
#include "cloud/CloudLocalItemWidget.h"
#include "cloud/CloudSyncItemWidget.h"
#include "cloud/CloudWebdavItemWidget.h"
#include "prefs/NoteHive.h"
#include "sync/SyncRunner.h"

#include <QVBoxLayout>

CloudItemRouteWidget::CloudItemRouteWidget(AppContext &ctx, const CloudInfo &info, QWidget *parent, SyncRunner *sync)
    : QWidget(parent), m_info(info), m_manager(new LocalManager(ctx.jobs(), DiaryTables(ctx.db()), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Every job of the page encrypts with, and opens archives with, the key stored when it starts, or
    // asks for the passphrase when it is asked each time.
    NoteHive &hive = ctx.hive();
    // The sources read NoteHive on each call rather than once here, so a key changed on the
    // encryption card reaches the next job; `hive` is captured by reference and must outlive the
    // managers.
    const auto key = [&hive] { return hive.getArchiveKey(); };
    const auto check = [&hive] { return hive.getArchiveCheck(); };
    // The LocalManager is made and given its sources for every card type, not only the local one.
    m_manager->setKeySource(key);
    m_manager->setCheckSource(check);
    if (info.type == CloudInfo::typeLocal)
        m_card = new CloudLocalItemWidget(info, m_manager, this);
    else if (info.type == CloudInfo::typeWebdav) {
        // The WebDAV account is read from NoteHive once, when the manager is built.
        m_webdavManager = new WebdavManager(WebDavImpl(ctx.network(), ctx.hive().getWebDav(), PathImpl()), ctx.jobs(),
                                            DiaryTables(ctx.db()), this);
        m_webdavManager->setKeySource(key);
        m_webdavManager->setCheckSource(check);
        m_card = new CloudWebdavItemWidget(info, m_webdavManager, ctx.hive(), this);
    } else if (info.type == CloudInfo::typeSync) {
        // A runner passed in is used as it is; otherwise one is made with this widget as its
        // parent.
        m_syncRunner = sync ? sync : new SyncRunner(ctx.db(), ctx.network(), ctx.hive(), this);
        m_card = new CloudSyncItemWidget(info, m_syncRunner, this);
    } else if (info.type == CloudInfo::typeEncryption) {
        m_card = new CloudEncryptionItemWidget(info, hive, this);
    } else if (info.type == CloudInfo::typeAutoBackup) {
        m_card = new CloudAutoBackupItemWidget(info, ctx.autoBackup(), hive, this);
    }
    // An unknown type leaves m_card null and the cell empty.
    if (m_card)
        layout->addWidget(m_card);
}
