/*
 * Keeps the text column at most kMaxColumn wide by setting equal left and right viewport margins
 * on resize. Mouse and wheel events that land in those margins go to the viewport at the nearest
 * point of its edge, so the blank sides act like the border of the text.
 */
#include "editor/ReadableTextEdit.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>

ReadableTextEdit::ReadableTextEdit(QWidget *parent) : QPlainTextEdit(parent)
{
    // The blank sides take clicks for the text too.
    setCursor(Qt::IBeamCursor);
}

void ReadableTextEdit::resizeEvent(QResizeEvent *event)
{
    // Example: a width of 1000 gives (1000 - 760) / 2 = 120 on each side; a width of 760 or less
    // gives 0.
    const int side = std::max(0, (width() - kMaxColumn) / 2);
    if (side != m_side) {
        m_side = side;
        setViewportMargins(side, 0, side, 0);
        Q_EMIT sideMarginChanged(side);
    }
    QPlainTextEdit::resizeEvent(event);
}

bool ReadableTextEdit::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        if (forwardFromSide(event))
            return true;
        break;
    default:
        break;
    }
    return QPlainTextEdit::event(event);
}

bool ReadableTextEdit::forwardFromSide(QEvent *event)
{
    if (m_side == 0)
        return false;
    QWidget *area = viewport();
    const auto *pointer = static_cast<QSinglePointEvent *>(event);
    const QPoint inArea = area->mapFrom(this, pointer->position().toPoint());
    if (area->rect().contains(inArea))
        return false;
    // Clamping moves the point onto the viewport's edge: a click 110 pixels left of it arrives at
    // x = 0 with its y kept.
    const QPointF edge(std::clamp(inArea.x(), 0, area->width() - 1), std::clamp(inArea.y(), 0, area->height() - 1));
    if (event->type() == QEvent::Wheel) {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        QWheelEvent moved(edge, area->mapToGlobal(edge), wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
                          wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source(),
                          wheel->pointingDevice());
        QCoreApplication::sendEvent(area, &moved);
        // The rebuilt event is sent synchronously, so its acceptance can be copied back before
        // returning true, which stops the normal handling.
        event->setAccepted(moved.isAccepted());
        return true;
    }
    const auto *mouse = static_cast<QMouseEvent *>(event);
    QMouseEvent moved(event->type(), edge, area->mapToGlobal(edge), mouse->button(), mouse->buttons(),
                      mouse->modifiers(), mouse->pointingDevice());
    QCoreApplication::sendEvent(area, &moved);
    event->setAccepted(moved.isAccepted());
    return true;
}
