/*
 * Decides whether a mouse press should open a category card's menu and, if so, builds a
 * three-entry menu whose entries each carry their Value as data, and hands the chosen value to a
 * callback. The menu is parented to the caller's widget, deletes itself when closed, and reports
 * the choice through its triggered signal rather than a blocking exec.
 */
#include "category/CategoryMenuUtil.h"

#include "theme/Theme.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPointingDevice>

bool CategoryMenuUtil::isMenuPress(const QMouseEvent *event)
{
    // Presses that Qt synthesized from touch or pen input are rejected here, before the device is
    // looked at.
    if (!event || event->button() != Qt::RightButton || event->source() != Qt::MouseEventNotSynthesized)
        return false;
    const QPointingDevice *device = event->pointingDevice();
    // An event that carries no device still counts as a mouse press.
    return !device || device->type() == QInputDevice::DeviceType::Mouse ||
           device->type() == QInputDevice::DeviceType::TouchPad;
}

bool CategoryMenuUtil::showOperationMenu(QWidget *parent, const QPoint &globalPos, const QMouseEvent *event,
                                         std::function<void(int)> action)
{
    if (!isMenuPress(event))
        return false;
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("CategoryOperationMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(
        Theme::qss(QStringLiteral("QMenu { background: @card; border: 1px solid @divider; padding: 6px 0; }"
                                  "QMenu::item { padding: 8px 30px 8px 22px; font-size: 14px; color: @text; }"
                                  "QMenu::item:selected { background: @selectedRow; color: @accent; }")));
    const struct
    {
        const char *text;
        int value;
    } entries[] = {{"编辑", Edit}, {"修改封面", ChangeCover}, {"删除", Delete}};
    for (const auto &entry : entries) {
        QAction *item = menu->addAction(QString::fromUtf8(entry.text));
        item->setData(entry.value);
    }
    // The callback is moved into the connection, which lives as long as the menu does.
    QObject::connect(menu, &QMenu::triggered, menu,
                     [action = std::move(action)](QAction *item) { action(item->data().toInt()); });
    // The menu opens as if from a 48 × 48 square at the pointer: its corner sits at the pointer.
    menu->popup(globalPos);
    return true;
}
