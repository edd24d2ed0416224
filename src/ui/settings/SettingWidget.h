#pragma once

#include <QWidget>

#include <functional>

class CircleButton;
class SegmentSwitchWidget;
class SettingProvider;
class UserProvider;

// The settings view: the panel style, the look, signing out, and the way to the about view.
class SettingWidget final : public QWidget
{
    Q_OBJECT
public:
    // `onAbout` runs when "关于我们" is pressed; the state objects outlive the view.
    SettingWidget(std::function<void()> onAbout, SettingProvider *settings, UserProvider *user,
                  QWidget *parent = nullptr);

    CircleButton *aboutButton() const { return m_about; }
    // "窄侧边栏" (0) and "宽侧边栏" (1).
    SegmentSwitchWidget *panelSwitch() const { return m_panel; }
    // "浅色" (0), "深色" (1) and "跟随系统" (2).
    SegmentSwitchWidget *themeSwitch() const { return m_theme; }
    CircleButton *logoutButton() const { return m_logout; }

private:
    std::function<void()> m_onAbout;
    SettingProvider *m_settings;
    UserProvider *m_user;
    CircleButton *m_about;
    SegmentSwitchWidget *m_panel;
    SegmentSwitchWidget *m_theme;
    CircleButton *m_logout;
};
