#pragma once

#include "backup/BaseCloudManager.h"
#include "backup/ConfirmInterceptor.h"
#include "backup/WebDavImpl.h"

#include <QList>

class NoteHive;

// Backup to and restore from the stored WebDAV account. The jobs share the one-job-at-a-time
// guard of the job runner with the local ones.
class WebdavManager final : public BaseCloudManager
{
    Q_OBJECT
public:
    WebdavManager(WebDavImpl impl, BackupJobRunner &jobs, DiaryTables tables, QObject *parent = nullptr);

    const WebDavImpl &impl() const { return m_impl; }

    // Reads the stored account from `hive`, makes a fresh WebDavImpl for it (over the same network
    // manager) and logs it in; on
    // success it becomes the manager's. With `stamp`, a record that logged in gets lastLoginTime
    // now and is stored again. Sends nothing.
    bool doLogin(NoteHive &hive, bool stamp = true);

    // Gives the stored account lastLoginTime now (after the server answered for it).
    static void stampLogin(NoteHive &hive);

    // The item of a WebDAV backup made now: cloudPath "orvalen/" + the archive name, the archive
    // written into the temporary folder; the other paths are filled in when the chain starts.
    static AssetItem backupItem();

    // Dump, pictures, zip, upload (verified by the listing); the local archive is removed afterwards.
    QFuture<InterceptorResp> backup(const AssetItem &item);
    // The items of "orvalen/", newest first.
    QFuture<QList<AssetItem>> fetch();
    // Download, unpack, restore. With `ask`, the downloaded archive is described to it
    // (ConfirmInterceptor) before anything is unpacked; its "no" fails the job (Cancelled).
    QFuture<InterceptorResp> restore(const AssetItem &item, ConfirmInterceptor::Ask ask = {});

    // The card's backup and restore of a chosen item; the outcome comes as reported() with
    // "备份成功" / "备份失败：…" or "还原成功" / "还原失败：…".
    void runBackup();
    void runRestore(const AssetItem &item, ConfirmInterceptor::Ask ask = {});
    // Stops the running backup or restore (BackupJobRunner::cancel): the transfer is aborted and
    // the outcome reports "已取消".
    void cancel();
    // The reason for the bar after a failed chain or listing.
    static QString describe(const std::exception &e);

private:
    // The account for a chain's transfer stage, which stops when the chain is cancelled.
    WebDavImpl cancellableImpl() const;

    WebDavImpl m_impl;
};
