// Temporary in-memory store; replaced by the box-file implementation.
#include "prefs/NoteHive.h"

#include <QUuid>
#include <QVariantMap>

struct NoteHive::Private {
    QString dir;
    bool open = false;
    QVariantMap setting;
    std::optional<UserInfo> user;
    std::optional<WebDavInfo> webdav;
};

NoteHive &NoteHive::instance()
{
    static NoteHive hive;
    return hive;
}
NoteHive::NoteHive() : d(std::make_unique<Private>()) {}
NoteHive::~NoteHive() = default;
void NoteHive::init(const QString &boxDir) { d->dir = boxDir; }
void NoteHive::open() { d->open = true; }
void NoteHive::close() { d->open = false; }
bool NoteHive::isOpen() const { return d->open; }
QString NoteHive::boxDir() const { return d->dir; }
Box &NoteHive::getSettingBox() { return *reinterpret_cast<Box *>(this); }
Box &NoteHive::getUserBox() { return *reinterpret_cast<Box *>(this); }
bool NoteHive::getFirst() { return d->setting.value("first", true).toBool(); }
void NoteHive::setFirst() { d->setting["first"] = false; }
int NoteHive::getSettingExpand() { return d->setting.value("expand", 0).toInt(); }
void NoteHive::putSettingExpand(int e) { d->setting["expand"] = e; }
int NoteHive::getDayGoal() { return d->setting.value("day_goal", 5000).toInt(); }
void NoteHive::putDayGoal(int g) { d->setting["day_goal"] = g; }
QString NoteHive::getDeviceId()
{
    if (!d->setting.contains("deviceId"))
        d->setting["deviceId"] = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return d->setting["deviceId"].toString();
}
std::optional<UserInfo> NoteHive::getUser() { return d->user; }
void NoteHive::putUser(const std::optional<UserInfo> &user) { d->user = user; }
std::optional<WebDavInfo> NoteHive::getWebDav() { return d->webdav; }
void NoteHive::putWebDav(const WebDavInfo &info) { d->webdav = info; }
