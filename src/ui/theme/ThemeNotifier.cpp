/*
 * A single notifier, parented to the application, filters every event the application delivers. A
 * ThemeChange while in System mode queues one re-reading of the platform's look. That reading
 * feeds Theme::setSystemPrefersDark and, through setPalette, the changed() signal.
 */
#include "theme/ThemeNotifier.h"

#include "theme/Theme.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

ThemeNotifier &ThemeNotifier::instance()
{
    // Built on the first call only. That call must come after the application exists; otherwise
    // the notifier has no parent and never sees events.
    static ThemeNotifier *notifier = [] {
        auto *n = new ThemeNotifier(QCoreApplication::instance());
        if (QCoreApplication::instance())
            QCoreApplication::instance()->installEventFilter(n);
        return n;
    }();
    return *notifier;
}

ThemeNotifier::ThemeNotifier(QObject *parent) : QObject(parent) {}

bool ThemeNotifier::eventFilter(QObject *watched, QEvent *event)
{
    // The platform sends ThemeChange to every window when the system's look changes; one
    // re-reading serves them all.
    if (event->type() == QEvent::ThemeChange && Theme::mode() == ThemeMode::System && !m_pending) {
        m_pending = true;
        // The zero-delay timer runs the re-reading after the current events are delivered.
        // m_pending keeps at most one call queued.
        QTimer::singleShot(0, this, &ThemeNotifier::followSystem);
    }
    return QObject::eventFilter(watched, event);
}

void ThemeNotifier::followSystem()
{
    // Cleared first so that a later change can queue again. The mode is checked again because it
    // may have changed while the call waited.
    m_pending = false;
    if (Theme::mode() == ThemeMode::System)
        Theme::setSystemPrefersDark(Theme::readSystemPrefersDark());
}
