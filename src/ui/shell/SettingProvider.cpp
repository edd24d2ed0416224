/*
 * Keeps the panel style in memory and in the NoteHive store, and finds the provider of the window
 * that holds a widget.
 */
#include "shell/SettingProvider.h"

#include "prefs/NoteHive.h"
#include "shell/MyApp.h"

void SettingProvider::init() { m_expand = NoteHive::instance().getSettingExpand(); }

void SettingProvider::setHomePanelExpand(int expand)
{
    m_expand = expand;
    NoteHive::instance().putSettingExpand(expand);
    Q_EMIT changed();
}

SettingProvider *SettingProvider::of(const QWidget *widget)
{
    // Null when MyApp::of finds no window.
    MyApp *app = MyApp::of(widget);
    return app ? app->settingProvider() : nullptr;
}
