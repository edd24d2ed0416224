/*
 * Shows either the about view (mode 0) or the settings view (any other mode) and rebuilds it
 * whenever the mode changes. The settings view's about button calls setMode(0).
 */
#include "settings/SettingWrapWidget.h"

#include "settings/AboutWidget.h"
#include "settings/SettingWidget.h"

#include <QVBoxLayout>

SettingWrapWidget::SettingWrapWidget(int mode, SettingProvider *settings, UserProvider *user, QWidget *parent)
    : QWidget(parent), m_mode(mode), m_settings(settings), m_user(user)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void SettingWrapWidget::setMode(int mode)
{
    m_mode = mode;
    rebuild();
}

void SettingWrapWidget::rebuild()
{
    if (m_view) {
        m_layout->removeWidget(m_view);
        m_view->hide();
        // deleteLater rather than delete, because rebuild can run from inside the old settings
        // view's about callback, and deleting it at once would destroy the object still running
        // that callback.
        m_view->deleteLater();
    }
    if (m_mode == 0)
        m_view = new AboutWidget(this);
    else
        m_view = new SettingWidget([this] { setMode(0); }, m_settings, m_user, this);
    m_layout->addWidget(m_view);
    // A child added to an already visible widget stays hidden until shown, so it is shown
    // explicitly here.
    if (isVisible())
        m_view->show();
}
