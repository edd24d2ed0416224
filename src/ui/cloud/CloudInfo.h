#pragma once

#include <QList>
#include <QString>

// What one card of the cloud page shows, and which card it is.
struct CloudInfo
{
    static constexpr int typeLocal = 1;
    static constexpr int typeWebdav = 2;
    static constexpr int typeEncryption = 3;
    static constexpr int typeSync = 4;
    static constexpr int typeAutoBackup = 5;

    int type = typeLocal;
    QString title;
    QString iconPath; // "assets/images/…"
    QString desc;

    // The cards of the cloud page, in order: local archives, WebDAV, sync through the WebDAV account,
    // encryption, then the automatic backups.
    static QList<CloudInfo> cards()
    {
        return {{typeLocal, QStringLiteral("本地备份"), QStringLiteral("assets/images/ic_folder.svg"),
                 QStringLiteral("压缩包备份/还原")},
                {typeWebdav, QStringLiteral("Webdav"), QStringLiteral("assets/images/ic_webdav.svg"),
                 QStringLiteral("Webdav网盘协议支持")},
                {typeSync, QStringLiteral("同步"), QStringLiteral("assets/images/ic_cloud.svg"),
                 QStringLiteral("通过 Webdav 账号在电脑之间同步每一篇日记")},
                {typeEncryption, QStringLiteral("加密备份"), QStringLiteral("assets/images/ic_lock.svg"),
                 QStringLiteral("用加密密码保护每一份备份")},
                {typeAutoBackup, QStringLiteral("自动备份"), QStringLiteral("assets/images/ic_autobackup.svg"),
                 QStringLiteral("每天或每周自动备份，保留最近的备份")}};
    }
};
