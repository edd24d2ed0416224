/*
 * Loads the account from the hive on the first getUser and serves that copy afterwards; setUser
 * replaces it, stores it and notifies.
 */
#include "state/UserProvider.h"

#include "prefs/NoteHive.h"

std::optional<UserInfo> UserProvider::getUser()
{
    if (!m_loaded) {
        m_user = m_hive.getUser();
        m_loaded = true;
    }
    return m_user;
}

void UserProvider::setUser(const std::optional<UserInfo> &user)
{
    m_user = user;
    m_loaded = true;
    m_hive.putUser(user);
    Q_EMIT changed();
}
