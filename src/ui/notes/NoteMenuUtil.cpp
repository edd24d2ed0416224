/*
 * Builds the two context menus of note cards: the operation menu, opened by a right mouse press,
 * and the list of categories a note can move into. Both share one style and delete themselves when
 * closed, so a caller keeps them only through guarded pointers. Choices reach the caller through
 * the callback given, with the menu as the connection's context.
 */
#include "notes/NoteMenuUtil.h"

#include "theme/Theme.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPointingDevice>

namespace {

QMenu *makeMenu(QWidget *context)
{
    auto *menu = new QMenu(context);
    // The menu deletes itself when it closes, so each call builds a fresh one.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(
        Theme::qss(QStringLiteral("QMenu { background: @card; border: 1px solid @divider; border-radius: 6px;"
                                  " padding: 4px 0; }"
                                  "QMenu::item { padding: 0 28px; min-height: 48px; min-width: 96px; color: @text; }"
                                  "QMenu::item:selected { background: @selectedRow; color: @accent; }"
                                  "QMenu::item:disabled { color: @hintText; }")));
    return menu;
}

} // namespace

bool NoteMenuUtil::isSecondaryMousePress(const QMouseEvent *event)
{
    const QInputDevice *device = event->device();
    // A press without a device is treated as a mouse press.
    const bool mouse = !device || device->type() == QInputDevice::DeviceType::Mouse;
    // The right button must be the only one held, and the press must not be synthesized from
    // touch: a right press while the left is held gives Left|Right and fails.
    return mouse && event->source() == Qt::MouseEventNotSynthesized && event->buttons() == Qt::RightButton;
}

QMenu *NoteMenuUtil::showNoteOperationMenu(QWidget *context, const QMouseEvent *event, bool inTrash,
                                           std::function<void(Choice)> onChosen)
{
    // No menu for anything but a real right press; the caller gets null.
    if (!isSecondaryMousePress(event))
        return nullptr;
    QMenu *menu = makeMenu(context);
    menu->setObjectName(QStringLiteral("noteOperationMenu"));
    const auto add = [menu, onChosen](const QString &text, Choice choice) {
        // Connected with the menu as context, so the callback is dropped together with the menu.
        QObject::connect(menu->addAction(text), &QAction::triggered, menu, [onChosen, choice] { onChosen(choice); });
    };
    // Restore is offered only in the trash; Delete and Change category are always offered.
    if (inTrash)
        add(QStringLiteral("恢复"), Choice::Restore);
    add(QStringLiteral("删除"), Choice::Delete);
    add(QStringLiteral("修改分类"), Choice::ChangeCategory);
    menu->popup(event->globalPosition().toPoint());
    return menu;
}

QMenu *NoteMenuUtil::showCategoryListMenu(QWidget *context, const QPoint &globalPos, const QList<Category> &categories,
                                          std::function<void(int64_t)> onChosen)
{
    QMenu *menu = makeMenu(context);
    menu->setObjectName(QStringLiteral("categoryListMenu"));
    for (const Category &category : categories) {
        const int64_t id = category.id;
        QObject::connect(menu->addAction(category.categoryName), &QAction::triggered, menu,
                         [onChosen, id] { onChosen(id); });
    }
    // With no categories the menu still opens, showing one disabled line.
    if (categories.isEmpty())
        menu->addAction(QStringLiteral("还没有分类"))->setEnabled(false);
    menu->popup(globalPos);
    return menu;
}
