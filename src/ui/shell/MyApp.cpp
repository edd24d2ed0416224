#include "shell/MyApp.h"

#include "shell/CornerRibbonWidget.h"
#include "shell/HomeLeftPanel.h"
#include "shell/HomePage.h"
#include "state/SettingProvider.h"
#include "theme/Theme.h"
#include "theme/ThemeNotifier.h"

#include <QResizeEvent>

MyApp::MyApp(SettingProvider *settings, UserProvider *user, QWidget *parent)
    : QMainWindow(parent), m_settings(settings), m_user(user)
{
    setWindowTitle(QStringLiteral("Orvalen"));
    setLayoutDirection(Qt::LeftToRight);
    m_home = new HomePage(m_settings, m_user, this);
    setCentralWidget(m_home);
    m_ribbon = new CornerRibbonWidget(QStringLiteral("测试版"), this);
    m_ribbon->raise();
    connect(m_home, &HomePage::panelChanged, this, &MyApp::updateMinimumSize);
    // The settings page stores the look; the window puts it in force, and every page follows.
    connect(m_settings, &SettingProvider::themeModeChanged, this,
            [this] { Theme::setMode(ThemeMode(m_settings->getThemeMode())); });
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, &MyApp::restyle);
    updateMinimumSize();
    resize(1280, 800);
}

void MyApp::updateMinimumSize()
{
    // The height is the layouts' own: the panels keep their entries and foot apart.
    const int panel = m_home->panel() ? m_home->panel()->width() : 0;
    setMinimumWidth(panel + 1 + minimumPageWidth);
}

void MyApp::restyle()
{
    m_home->restyle();
    m_ribbon->update();
}

void MyApp::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    m_ribbon->move(width() - m_ribbon->width(), 0);
    m_ribbon->raise();
}

void MyApp::showPage(PageId page)
{
    m_home->getItemFunctions(page);
}
