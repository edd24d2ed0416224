#pragma once

#include "model/Category.h"

#include <QList>
#include <QPoint>

#include <functional>

class QMenu;
class QMouseEvent;
class QWidget;

// The pop-up menus of a note card. They open at the pointer, only for a mouse press of exactly
// the secondary button; dismissing a menu does nothing.
class NoteMenuUtil final
{
public:
    enum class Choice { Delete = 1, ChangeCategory = 2, Restore = 3 };

    static bool isSecondaryMousePress(const QMouseEvent *event);
    // "删除" and "修改分类", led by "恢复" for a note in the trash; null when the press does not
    // open a menu.
    static QMenu *showNoteOperationMenu(QWidget *context, const QMouseEvent *event, bool inTrash,
                                        std::function<void(Choice)> onChosen);
    // One entry per category, valued by its id.
    static QMenu *showCategoryListMenu(QWidget *context, const QPoint &globalPos, const QList<Category> &categories,
                                       std::function<void(int64_t)> onChosen);
};
