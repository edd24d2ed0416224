#pragma once

#include "model/UserInfo.h"

#include <QObject>

#include <optional>

class NoteHive;

// The signed-in account shared by the whole window; loaded from the store on first access.
// Made once at start-up and handed to the window, which hands it on to the pages.
class UserProvider final : public QObject
{
    Q_OBJECT
public:
    // Reads and writes the user box of `hive`, which outlives the provider.
    explicit UserProvider(NoteHive &hive, QObject *parent = nullptr) : QObject(parent), m_hive(hive) {}
    NoteHive &hive() const { return m_hive; }

    std::optional<UserInfo> getUser();
    // Keeps and stores the account (none signs out), then notifies.
    void setUser(const std::optional<UserInfo> &user);

Q_SIGNALS:
    void changed();

private:
    NoteHive &m_hive;
    bool m_loaded = false;
    std::optional<UserInfo> m_user;
};
