#pragma once

#include "model/UiCodes.h"

#include <QMainWindow>

class CornerRibbonWidget;
class HomePage;
class SettingProvider;
class UserProvider;

// The application's one window: the home page under the "测试版" corner ribbon.
class MyApp final : public QMainWindow
{
    Q_OBJECT
public:
    // The two state objects are shared with the pages and outlive the window.
    MyApp(SettingProvider *settings, UserProvider *user, QWidget *parent = nullptr);

    SettingProvider *settingProvider() const { return m_settings; }
    UserProvider *userProvider() const { return m_user; }
    HomePage *homePage() const { return m_home; }
    void showPage(PageId page);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    SettingProvider *m_settings;
    UserProvider *m_user;
    HomePage *m_home;
    CornerRibbonWidget *m_ribbon;
};
