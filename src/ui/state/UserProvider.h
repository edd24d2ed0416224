#pragma once

#include "model/UserInfo.h"

#include <QObject>

#include <optional>

// The signed-in account shared by the whole window; loaded from the store on first access.
// Made once at start-up and handed to the window, which hands it on to the pages.
class UserProvider final : public QObject
{
    Q_OBJECT
public:
    explicit UserProvider(QObject *parent = nullptr) : QObject(parent) {}

    std::optional<UserInfo> getUser();
    // Keeps and stores the account (none signs out), then notifies.
    void setUser(const std::optional<UserInfo> &user);

Q_SIGNALS:
    void changed();

private:
    bool m_loaded = false;
    std::optional<UserInfo> m_user;
};
