#pragma once

#include <QObject>

class NoteHive;

// The settings shared by the whole window: the navigation panel style (0 narrow, any other value
// wide) and the look (0 light, 1 night, 2 following the system).
// Made once at start-up and handed to the window, which hands it on to the pages.
class SettingProvider final : public QObject
{
    Q_OBJECT
public:
    // Reads and writes the settings box of `hive`, which outlives the provider.
    explicit SettingProvider(NoteHive &hive, QObject *parent = nullptr) : QObject(parent), m_hive(hive) {}
    NoteHive &hive() const { return m_hive; }

    // Loads the stored style without notifying.
    void init();
    int getHomePanelExpand() const { return m_expand; }
    // Keeps and stores the style, then notifies.
    void setHomePanelExpand(int expand);

    // Loads the stored look without notifying; a number that names no look reads as light.
    void initThemeMode();
    int getThemeMode() const { return m_themeMode; }
    // Keeps and stores the look, then notifies with themeModeChanged.
    void setThemeMode(int mode);
    // Keeps a look for this run only (the command line's choice), without storing or notifying.
    void overrideThemeMode(int mode) { m_themeMode = mode; }

Q_SIGNALS:
    void changed();
    void themeModeChanged();

private:
    NoteHive &m_hive;
    int m_expand = 0;
    int m_themeMode = 0;
};
