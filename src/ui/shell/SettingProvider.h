#pragma once

#include <QObject>

class QWidget;

// The navigation panel style shared by the whole window: 0 narrow, any other value wide.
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

    // The provider of the window that holds `widget`.
    static SettingProvider *of(const QWidget *widget);

Q_SIGNALS:
    void changed();

private:
    int m_expand = 0;
};
