/*
 * Shows a short text bar near the bottom of a top-level window and remembers the last text passed
 * in. `SnakeUtil::show` finds the window holding the given widget, reuses the `SnakeBar` already
 * parented directly to it or creates one, and hands it the text. The bar sizes and centres itself,
 * comes to the front, and hides itself four seconds later.
 */
#include "controls/SnakeUtil.h"

#include "theme/Theme.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

// This is set before the null check, so `lastMessage` also returns text that no bar displayed.
QString g_last;

// One bar per window, reused by later messages.
class SnakeBar final : public QWidget
{
public:
    explicit SnakeBar(QWidget *window) : QWidget(window)
    {
        // `show` finds an existing bar by this name; if the name changes, every message creates a
        // new bar.
        setObjectName(QStringLiteral("SnakeBar"));
        // Without this attribute a plain `QWidget` does not paint its stylesheet background or
        // rounded corners.
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(Theme::qss(QStringLiteral("#SnakeBar { background: @inverseSurface; border-radius: 6px; }"
                                                "QLabel { color: @onInverseSurface; font-size: 14px; }")));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(18, 12, 18, 12);
        m_label = new QLabel(this);
        m_label->setTextFormat(Qt::PlainText);
        m_label->setWordWrap(true);
        layout->addWidget(m_label);
        m_timer.setSingleShot(true);
        m_timer.setInterval(4000);
        // The timer is single-shot and `showMessage` restarts it, so each new message gets its own
        // full four seconds.
        QObject::connect(&m_timer, &QTimer::timeout, this, &QWidget::hide);
    }

    void showMessage(const QString &text)
    {
        m_label->setText(text);
        QWidget *w = parentWidget();
        // For an 800 px wide window the width is min(560, 752) = 560 and x is 120; for a 400 px
        // window it is 352 and x is 24.
        const int width = qMin(560, w->width() - 48);
        setFixedWidth(width);
        adjustSize();
        move((w->width() - width) / 2, w->height() - height() - 24);
        show();
        raise();
        m_timer.start();
    }

private:
    QLabel *m_label;
    QTimer m_timer;
};

} // namespace

void SnakeUtil::show(QWidget *anywhere, const QString &message)
{
    g_last = message;
    if (!anywhere)
        return;
    QWidget *window = anywhere->window();
    // Only direct children are searched, so a bar that belongs to a nested widget is not reused.
    auto *bar = window->findChild<SnakeBar *>(QStringLiteral("SnakeBar"), Qt::FindDirectChildrenOnly);
    if (!bar)
        bar = new SnakeBar(window);
    bar->showMessage(message);
}

QString SnakeUtil::lastMessage()
{
    return g_last;
}
