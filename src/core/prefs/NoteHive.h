#pragma once

#include "base/OpenMode.h"
#include "crypto/ArchiveCipher.h"
#include "crypto/PassphraseCheck.h"
#include "model/UserInfo.h"
#include "model/WebDavInfo.h"

#include <QDate>
#include <QString>

#include <memory>
#include <optional>

class Box;

// The application's small persistent state in named boxes: "setting", "user", "webdav".
// Box files live in the box folder as "<name>.box" (see Box), next to the key file
// that seals the WebDAV password (see PasswordProtector).
// The application context owns the application's one; tests may make their own in a temporary folder.
class NoteHive final
{
public:
    NoteHive();
    ~NoteHive();
    Q_DISABLE_COPY_MOVE(NoteHive)

    // Makes `boxDir` the home of the box files (created when missing, unless `mode` is read-only).
    // Closes the boxes first when they are open in another folder.
    void init(const QString &boxDir, OpenMode mode = OpenMode::ReadWrite);
    // Registers the record adapters and opens "setting", "user" and "webdav", in this order
    // (nothing happens when they are open already), with the mode given to init(): a read-only store
    // takes no lock and writes nothing, and its writers throw BoxError.
    // Throws BoxError naming the box file and the reason (for example a lock held by another copy);
    // the boxes opened before the failing one are closed again.
    void open();
    // Closes the boxes and releases their locks; open() may follow.
    void close();
    bool isOpen() const;
    QString boxDir() const;

    // The open boxes; NotInitializedError before open().
    Box &getSettingBox();
    Box &getUserBox();
    Box &getWebdavBox();

    // The readers throw TypeError when the stored value is of another kind.
    bool getFirst();
    void setFirst();
    int getSettingExpand();
    void putSettingExpand(int expand);
    // The look: 0 light, 1 night, 2 following the system (0 when absent).
    int getSettingThemeMode();
    void putSettingThemeMode(int mode);
    int getDayGoal();
    void putDayGoal(int goal);
    // The local day on which "那年今日" was last closed (invalid when never).
    QDate getMemoriesClosedDay();
    void putMemoriesClosedDay(QDate day);
    // Created (a random version-4 UUID) and stored on the first call.
    QString getDeviceId();
    // The stored device id, or an empty text when none was made yet; writes nothing.
    QString storedDeviceId();
    std::optional<UserInfo> getUser();
    // Null signs out (stores null).
    void putUser(const std::optional<UserInfo> &user);
    std::optional<WebDavInfo> getWebDav();
    void putWebDav(const WebDavInfo &info);
    // The encryption key of archives and synced items ("加密密码"), kept sealed beside the WebDAV
    // password; nothing when encryption is off. Null turns it off.
    std::optional<CipherKey> getArchiveKey();
    // The app lock: the stored hash of its password (AppLock), empty when there is no lock; and the
    // idle minutes after which the window locks again (0: only at start; 5 when never set).
    QString getAppLockHash();
    void putAppLockHash(const QString &hash);
    int getAppLockIdleMinutes();
    void putAppLockIdleMinutes(int minutes);
    void putArchiveKey(const std::optional<CipherKey> &key);
    // Encryption with the passphrase asked each time: the check of the passphrase (never the key);
    // nothing when the passphrase is not asked. Null removes it.
    std::optional<PassphraseCheck> getArchiveCheck();
    void putArchiveCheck(const std::optional<PassphraseCheck> &check);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
