#pragma once

#include <QWidget>

class QVBoxLayout;
class SettingProvider;
class UserProvider;

// Page 5: the settings view (any `mode` but 0) or the about view (`mode` 0). The home page makes it
// with mode 1 each time the page is chosen.
class SettingWrapWidget final : public QWidget
{
    Q_OBJECT
public:
    // The state objects outlive the page.
    SettingWrapWidget(int mode, SettingProvider *settings, UserProvider *user, QWidget *parent = nullptr);

    int mode() const { return m_mode; }
    // Shows the view of `mode`.
    void setMode(int mode);
    // The view shown: a SettingWidget or an AboutWidget.
    QWidget *view() const { return m_view; }

private:
    void rebuild();

    int m_mode;
    SettingProvider *m_settings;
    UserProvider *m_user;
    QVBoxLayout *m_layout;
    QWidget *m_view = nullptr;
};
