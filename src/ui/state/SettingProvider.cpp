/*
 * Keeps the panel style and the colour mode in memory, writes each change to the hive and then
 * emits changed or themeModeChanged.
 */
#include "state/SettingProvider.h"

#include "prefs/NoteHive.h"

#include <QDebug>

#include <exception>

void SettingProvider::init()
{
    m_expand = m_hive.getSettingExpand();
}

void SettingProvider::setHomePanelExpand(int expand)
{
    m_expand = expand;
    m_hive.putSettingExpand(expand);
    Q_EMIT changed();
}

void SettingProvider::initThemeMode()
{
    // A look that cannot be read is no reason to stay closed: the light one serves.
    try {
        const int stored = m_hive.getSettingThemeMode();
        // Only 0, 1 and 2 are kept. A stored 3 or -1 becomes 0, and so does a read that throws.
        m_themeMode = stored >= 0 && stored <= 2 ? stored : 0;
    } catch (const std::exception &e) {
        qInfo().noquote() << "theme_mode error = " + QString::fromUtf8(e.what());
        m_themeMode = 0;
    }
}

void SettingProvider::setThemeMode(int mode)
{
    m_themeMode = mode;
    m_hive.putSettingThemeMode(mode);
    qInfo().noquote() << "theme_mode = " + QString::number(mode);
    Q_EMIT themeModeChanged();
}
