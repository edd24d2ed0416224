#pragma once

#include <QObject>

// The navigation panel style shared by the whole window: 0 narrow, any other value wide.
// Made once at start-up and handed to the window, which hands it on to the pages.
class SettingProvider final : public QObject
{
    Q_OBJECT
public:
    explicit SettingProvider(QObject *parent = nullptr) : QObject(parent) {}

    // Loads the stored style without notifying.
    void init();
    int getHomePanelExpand() const { return m_expand; }
    // Keeps and stores the style, then notifies.
    void setHomePanelExpand(int expand);

Q_SIGNALS:
    void changed();

private:
    int m_expand = 0;
};
