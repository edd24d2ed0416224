#include "state/SettingProvider.h"

#include "prefs/NoteHive.h"

void SettingProvider::init()
{
    m_expand = NoteHive::instance().getSettingExpand();
}

void SettingProvider::setHomePanelExpand(int expand)
{
    m_expand = expand;
    NoteHive::instance().putSettingExpand(expand);
    Q_EMIT changed();
}
