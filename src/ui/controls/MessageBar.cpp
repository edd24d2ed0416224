/*
 * Shows short messages in a dark bar near the bottom of a window. MessageBar::show finds the
 * window's SnakeBar, creates it on first use, and hands it the message. The bar lays itself out,
 * shows itself and hides again on a single-shot timer. An optional button runs a one-time action.
 * `g_last` keeps the last message text for every call, whatever the window.
 */
#include "controls/MessageBar.h"

#include "theme/Theme.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace {

// Set on every MessageBar::show call, even when no widget is given.
QString g_last;

// One bar per window, reused by later messages.
class SnakeBar final : public QWidget
{
public:
    // The bar is a direct child of the window so that MessageBar::show can find it again by its
    // object name.
    explicit SnakeBar(QWidget *window) : QWidget(window)
    {
        setObjectName(QStringLiteral("SnakeBar"));
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(
            Theme::qss(QStringLiteral("#SnakeBar { background: @inverseSurface; border-radius: 6px; }"
                                      "QLabel { color: @onInverseSurface; font-size: 14px; }"
                                      "QPushButton { color: @onInverseSurface; background: transparent;"
                                      " border: none; font-size: 14px; font-weight: 600; text-decoration: underline;"
                                      " padding: 0 4px; }")));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(18, 12, 18, 12);
        m_label = new QLabel(this);
        // PlainText shows the message as written, so error text is never read as rich text.
        m_label->setTextFormat(Qt::PlainText);
        m_label->setWordWrap(true);
        layout->addWidget(m_label, 1);
        m_action = new QPushButton(this);
        m_action->setObjectName(QStringLiteral("snakeAction"));
        m_action->setCursor(Qt::PointingHandCursor);
        // The action button stays hidden until a message comes with an action.
        m_action->hide();
        layout->addWidget(m_action);
        QObject::connect(m_action, &QPushButton::clicked, this, [this] {
            hide();
            // The action may show another message: it is taken off the bar first.
            const std::function<void()> action = std::exchange(m_onAction, nullptr);
            m_action->hide();
            if (action)
                action();
        });
        m_timer.setSingleShot(true);
        // When the timer fires the bar simply hides; the label and any action stay until the next
        // message replaces them.
        QObject::connect(&m_timer, &QTimer::timeout, this, &QWidget::hide);
    }

    void showMessage(const QString &text, const QString &actionText = {}, std::function<void()> action = {})
    {
        m_label->setText(text);
        m_onAction = std::move(action);
        m_action->setText(actionText);
        // The button shows only when an action was given. A message without one clears the
        // previous action, so it can no longer run.
        m_action->setVisible(bool(m_onAction));
        // A bar with a button stays a little longer, long enough to reach for it.
        m_timer.setInterval(m_onAction ? 6000 : 4000);
        QWidget *w = parentWidget();
        // The width is capped at 560 and leaves at least 24 pixels on each side; for example, a
        // 400-wide window gives 352.
        const int width = qMin(560, w->width() - 48);
        setFixedWidth(width);
        // With the width fixed, adjustSize picks the height that the wrapped text needs.
        adjustSize();
        // The bar is centred across the window and placed 24 pixels above its bottom edge, using
        // the window's current size, so it does not follow later resizes.
        move((w->width() - width) / 2, w->height() - height() - 24);
        show();
        // raise keeps the bar above sibling widgets that were created after it.
        raise();
        // start restarts a running timer, so each new message gets its full time on screen.
        m_timer.start();
    }

private:
    QLabel *m_label;
    QPushButton *m_action;
    std::function<void()> m_onAction;
    QTimer m_timer;
};

} // namespace

void MessageBar::show(QWidget *anywhere, const QString &message)
{
    show(anywhere, message, QString(), nullptr);
}

void MessageBar::show(QWidget *anywhere, const QString &message, const QString &actionText,
                      std::function<void()> action)
{
    g_last = message;
    if (!anywhere)
        return;
    QWidget *window = anywhere->window();
    // Only direct children are searched, so each window has at most one bar, reused for every
    // message.
    auto *bar = window->findChild<SnakeBar *>(QStringLiteral("SnakeBar"), Qt::FindDirectChildrenOnly);
    if (!bar)
        bar = new SnakeBar(window);
    bar->showMessage(message, actionText, std::move(action));
}

QString MessageBar::lastMessage()
{
    return g_last;
}
