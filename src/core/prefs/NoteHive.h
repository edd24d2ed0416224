#pragma once

#include "model/UserInfo.h"
#include "model/WebDavInfo.h"

#include <QString>

#include <memory>
#include <optional>

class Box;

// The application's small persistent state in named boxes: "setting", "user", "webdav".
// `instance()` is the application's store; tests may make their own.
class NoteHive final
{
public:
    static NoteHive &instance();

    NoteHive();
    ~NoteHive();
    Q_DISABLE_COPY_MOVE(NoteHive)

    // Makes `boxDir` the home of the box files (created when missing).
    void init(const QString &boxDir);
    // Registers the record adapters and opens "setting", "user" and "webdav", in this order.
    // Throws BoxError naming the box file and the reason (for example a lock held by another copy).
    void open();
    void close();
    bool isOpen() const;
    QString boxDir() const;

    Box &getSettingBox();
    Box &getUserBox();

    bool getFirst();
    void setFirst();
    int getSettingExpand();
    void putSettingExpand(int expand);
    int getDayGoal();
    void putDayGoal(int goal);
    QString getDeviceId();
    std::optional<UserInfo> getUser();
    void putUser(const std::optional<UserInfo> &user);
    std::optional<WebDavInfo> getWebDav();
    void putWebDav(const WebDavInfo &info);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
