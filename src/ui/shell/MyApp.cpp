#include "shell/MyApp.h"

#include "shell/CornerRibbonWidget.h"
#include "shell/HomePage.h"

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
    resize(1280, 800);
}

void MyApp::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    m_ribbon->move(width() - m_ribbon->width(), 0);
    m_ribbon->raise();
}

void MyApp::showPage(PageId page) { m_home->getItemFunctions(page); }
