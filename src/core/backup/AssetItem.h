#pragma once

#include "backup/BackupInfo.h"
#include "crypto/ArchiveCipher.h"

#include <QString>

#include <cstdint>
#include <optional>

// One backup archive, local or remote, and everything a chain of stages needs to make or
// restore it. Filled in before the chain starts; the stages only read it.
struct AssetItem
{
    QString name;           // file name of a remote archive
    int64_t modifyTime = 0; // ms since the epoch; 0 when unknown
    int64_t createTime = 0; // ms since the epoch; 0 when unknown
    QString localPath;      // the archive (or bare data.json) a restore reads
    QString cloudPath;      // path of the archive on the WebDAV server
    QString assetPath;      // the live assets folder
    QString unzipPath;      // where an archive is unpacked
    BackupInfo backupInfo;
    // Encryption: a backup with a key writes an encrypted archive; a restore of an encrypted
    // archive opens it with the key (when its salt is the archive's) or derives one from the passphrase.
    std::optional<CipherKey> cipherKey;
    Secret passphrase;

    QString toString() const;
};
