/*
 * Keeps the application's settings, account, WebDAV account and encryption material in three boxes
 * under one folder. init fixes the folder and mode, and open builds a fresh type registry with the
 * user and WebDAV adapters, then opens the boxes. Every getter and putter then goes through the
 * setting or user box, and fails with NotInitializedError before open. Secrets such as the archive
 * key are sealed by the PasswordProtector that is shared with the WebDAV adapter, and temporary
 * copies of them are wiped after use.
 */
#include "prefs/NoteHive.h"

#include "base/Errors.h"
#include "base/Secret.h"
#include "prefs/Box.h"
#include "prefs/PasswordProtector.h"
#include "prefs/TypeRegistry.h"
#include "prefs/UserAdapter.h"
#include "prefs/WebdavAdapter.h"

#include <QDebug>
#include <QDir>
#include <QUuid>

#include <limits>

namespace {

const QString kSettingBox = QStringLiteral("setting");
const QString kUserBox = QStringLiteral("user");
const QString kWebdavBox = QStringLiteral("webdav");

// Keys inside the boxes: kUserInfo, kWebdav, kWebdavScheme and the two archive keys live in the
// user box, the rest in the setting box; the webdav box gets no key here.
const QString kFirst = QStringLiteral("first");
const QString kExpand = QStringLiteral("expand");
const QString kThemeMode = QStringLiteral("theme_mode");
const QString kDayGoal = QStringLiteral("day_goal");
const QString kMemoriesClosed = QStringLiteral("memories_closed_day");
const QString kDeviceId = QStringLiteral("deviceId");
const QString kUserInfo = QStringLiteral("user_info");
const QString kWebdav = QStringLiteral("webdav");
// Beside the account record, so that the record keeps the layout earlier versions read.
const QString kWebdavScheme = QStringLiteral("webdav_auth_scheme");
// The key archives and synced items are encrypted with, sealed like the WebDAV password.
const QString kArchiveKey = QStringLiteral("archive_key");
const QString kArchiveCheck = QStringLiteral("archive_check");
const QString kAppLock = QStringLiteral("app_lock");
const QString kAppLockIdle = QStringLiteral("app_lock_idle_minutes");

// An int setting: a stored integer beyond the range of int is a value of the wrong kind too.
int toIntSetting(int64_t v, const QString &key)
{
    // For example 3000000000, over the int maximum 2147483647, is refused instead of wrapping to a
    // negative int.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw TypeError(QStringLiteral("\"%1\" holds %2, which is out of range").arg(key).arg(v));
    return static_cast<int>(v);
}

} // namespace

struct NoteHive::Private
{
    QString dir;
    OpenMode mode = OpenMode::ReadWrite;
    // Declared before the boxes, which refer to it, so it is destroyed after them.
    std::unique_ptr<TypeRegistry> registry;
    std::shared_ptr<PasswordProtector> protector;
    std::unique_ptr<Box> setting;
    std::unique_ptr<Box> user;
    std::unique_ptr<Box> webdav;

    // Turns a box that is not open into NotInitializedError naming it, so every accessor fails the
    // same way.
    Box &box(const std::unique_ptr<Box> &b, const QString &name)
    {
        if (!b)
            throw NotInitializedError(QStringLiteral("The box \"%1\" is not open").arg(name));
        return *b;
    }
};

NoteHive::NoteHive() : d(std::make_unique<Private>()) {}

NoteHive::~NoteHive()
{
    // Releases the boxes, and with them their locks, in the same order that close uses.
    close();
}

void NoteHive::init(const QString &boxDir, OpenMode mode)
{
    // Normalised so that "a/b/../c" and "a/c" count as the same folder and leave open boxes
    // untouched.
    const QString dir = QDir::cleanPath(QDir(boxDir).absolutePath());
    if (isOpen() && (dir != d->dir || mode != d->mode))
        close();
    d->dir = dir;
    d->mode = mode;
    // mkpath also succeeds when the folder already exists, so calling init again is harmless.
    if (mode == OpenMode::ReadWrite && !QDir().mkpath(dir))
        throw BoxError(QStringLiteral("Cannot create the box folder %1").arg(dir));
}

void NoteHive::open()
{
    if (isOpen())
        return;
    if (d->dir.isEmpty())
        throw NotInitializedError(QStringLiteral("NoteHive::open() before init()"));
    // A fresh registry on each open; the WebDAV adapter needs the protector, whose key file sits
    // in the box folder.
    auto registry = std::make_unique<TypeRegistry>();
    registry->registerAdapter(std::make_unique<UserAdapter>());
    d->protector = std::make_shared<PasswordProtector>(QDir(d->dir).filePath(PasswordProtector::keyFileName()));
    registry->registerAdapter(std::make_unique<WebdavAdapter>(d->protector));
    d->registry = std::move(registry);
    // The registry is moved into Private before any Box is made, since each Box is handed a
    // reference to it.
    try {
        d->setting = std::make_unique<Box>(d->dir, kSettingBox, *d->registry, d->mode);
        d->user = std::make_unique<Box>(d->dir, kUserBox, *d->registry, d->mode);
        d->webdav = std::make_unique<Box>(d->dir, kWebdavBox, *d->registry, d->mode);
    } catch (...) {
        // Resets whichever boxes were made and the registry, so a failed open leaves isOpen false
        // and open may be tried again.
        close();
        throw;
    }
}

void NoteHive::close()
{
    // Boxes go in the reverse of their opening order and before the registry they refer to; the
    // protector stays until the next open replaces it.
    d->webdav.reset();
    d->user.reset();
    d->setting.reset();
    d->registry.reset();
}

bool NoteHive::isOpen() const
{
    // All three must be open; open never leaves a partial set behind.
    return d->setting && d->user && d->webdav;
}

QString NoteHive::boxDir() const
{
    return d->dir;
}

Box &NoteHive::getSettingBox()
{
    return d->box(d->setting, kSettingBox);
}

Box &NoteHive::getUserBox()
{
    return d->box(d->user, kUserBox);
}

Box &NoteHive::getWebdavBox()
{
    return d->box(d->webdav, kWebdavBox);
}

bool NoteHive::getFirst()
{
    // True when nothing is stored, until setFirst stores false.
    return getSettingBox().getBool(kFirst, true);
}

void NoteHive::setFirst()
{
    getSettingBox().put(kFirst, BoxValue::boolean(false));
}

int NoteHive::getSettingExpand()
{
    return toIntSetting(getSettingBox().getInt(kExpand, 0), kExpand);
}

void NoteHive::putSettingExpand(int expand)
{
    getSettingBox().put(kExpand, BoxValue::integer(expand));
}

int NoteHive::getSettingThemeMode()
{
    return toIntSetting(getSettingBox().getInt(kThemeMode, 0), kThemeMode);
}

void NoteHive::putSettingThemeMode(int mode)
{
    getSettingBox().put(kThemeMode, BoxValue::integer(mode));
}

int NoteHive::getDayGoal()
{
    return toIntSetting(getSettingBox().getInt(kDayGoal, 5000), kDayGoal);
}

void NoteHive::putDayGoal(int goal)
{
    getSettingBox().put(kDayGoal, BoxValue::integer(goal));
}

QDate NoteHive::getMemoriesClosedDay()
{
    // Kept as ISO-8601 text; an absent key reads as empty text, which parses to an invalid QDate.
    return QDate::fromString(getSettingBox().getText(kMemoriesClosed, QString()), Qt::ISODate);
}

void NoteHive::putMemoriesClosedDay(QDate day)
{
    getSettingBox().put(kMemoriesClosed, BoxValue::text(day.toString(Qt::ISODate)));
}

QString NoteHive::getDeviceId()
{
    Box &box = getSettingBox();
    // A missing or null id is replaced by a new UUID before the read, so later calls return the
    // same id.
    const auto stored = box.get(kDeviceId);
    if (!stored || stored->isNull())
        box.put(kDeviceId, BoxValue::text(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    return box.getText(kDeviceId, QString());
}

QString NoteHive::storedDeviceId()
{
    const auto stored = getSettingBox().get(kDeviceId);
    // Checks presence first so that nothing is written, unlike getDeviceId.
    return stored && !stored->isNull() ? getSettingBox().getText(kDeviceId, QString()) : QString();
}

std::optional<UserInfo> NoteHive::getUser()
{
    return getUserBox().getRecord<UserInfo>(kUserInfo);
}

void NoteHive::putUser(const std::optional<UserInfo> &user)
{
    // Signing out stores a null value under the key instead of deleting it.
    getUserBox().put(kUserInfo, user ? BoxValue::record(*user) : BoxValue::null());
}

std::optional<WebDavInfo> NoteHive::getWebDav()
{
    std::optional<WebDavInfo> info = getUserBox().getRecord<WebDavInfo>(kWebdav);
    // The scheme lives under its own key and overrides the record's field; a missing scheme reads
    // as empty text.
    if (info)
        info->authScheme = getUserBox().getText(kWebdavScheme, QString());
    return info;
}

void NoteHive::putWebDav(const WebDavInfo &info)
{
    getUserBox().put(kWebdav, BoxValue::record(info));
    // An empty scheme removes the separate key, so getWebDav then reads the scheme back as empty.
    if (!info.authScheme.isEmpty())
        getUserBox().put(kWebdavScheme, BoxValue::text(info.authScheme));
    else if (getUserBox().containsKey(kWebdavScheme))
        getUserBox().deleteKey(kWebdavScheme);
}

std::optional<CipherKey> NoteHive::getArchiveKey()
{
    Box &box = getUserBox();
    if (!box.containsKey(kArchiveKey) || !d->protector)
        return std::nullopt;
    // The key is stored as sealed base64 of its sealable bytes; the revealed text and the decoded
    // bytes are wiped on both outcomes.
    QString text = d->protector->reveal(box.getText(kArchiveKey, QString()));
    QByteArray bytes = QByteArray::fromBase64(text.toLatin1());
    Secret::wipe(text);
    try {
        CipherKey key = CipherKey::fromSealable(bytes);
        Secret::wipe(bytes);
        return key;
    } catch (const CipherError &) {
        Secret::wipe(bytes);
        // A key that no longer opens (the key file replaced) is as good as none: the user sets it again.
        qWarning().noquote() << "The stored encryption key cannot be opened; encryption is off until it is set again";
        return std::nullopt;
    }
}

void NoteHive::putArchiveKey(const std::optional<CipherKey> &key)
{
    Box &box = getUserBox();
    if (!key) {
        if (box.containsKey(kArchiveKey))
            box.deleteKey(kArchiveKey);
        return;
    }
    // Mirrors getArchiveKey: sealable bytes, then base64, then sealed by the protector, which
    // throws BoxError when its key file cannot be used.
    QByteArray bytes = key->toSealable();
    QString text = QString::fromLatin1(bytes.toBase64());
    Secret::wipe(bytes);
    box.put(kArchiveKey, BoxValue::text(d->protector->protect(text)));
    Secret::wipe(text);
}

std::optional<PassphraseCheck> NoteHive::getArchiveCheck()
{
    const QString text = getUserBox().getText(kArchiveCheck, QString());
    // An absent key and empty text both mean that no check is stored.
    if (text.isEmpty())
        return std::nullopt;
    return PassphraseCheck::fromBytes(QByteArray::fromBase64(text.toLatin1()));
}

void NoteHive::putArchiveCheck(const std::optional<PassphraseCheck> &check)
{
    Box &box = getUserBox();
    // Stored unsealed as base64 of its bytes; a null check removes the key rather than storing
    // null.
    if (check)
        box.put(kArchiveCheck, BoxValue::text(QString::fromLatin1(check->toBytes().toBase64())));
    else if (box.containsKey(kArchiveCheck))
        box.deleteKey(kArchiveCheck);
}

QString NoteHive::getAppLockHash()
{
    return getSettingBox().getText(kAppLock, QString());
}

void NoteHive::putAppLockHash(const QString &hash)
{
    Box &box = getSettingBox();
    // An empty hash removes the key, so a later read returns empty text, meaning no lock.
    if (!hash.isEmpty())
        box.put(kAppLock, BoxValue::text(hash));
    else if (box.containsKey(kAppLock))
        box.deleteKey(kAppLock);
}

int NoteHive::getAppLockIdleMinutes()
{
    // Uses the same range check as the other int settings; an absent key yields 5.
    return toIntSetting(getSettingBox().getInt(kAppLockIdle, 5), kAppLockIdle);
}

void NoteHive::putAppLockIdleMinutes(int minutes)
{
    getSettingBox().put(kAppLockIdle, BoxValue::integer(minutes));
}
