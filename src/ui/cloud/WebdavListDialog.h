#pragma once

#include "backup/AssetItem.h"

#include <QDialog>
#include <QList>

#include <optional>

class QListWidget;

// "选择恢复文件": the remote archives in the order given, each with its name and the date of its
// modifyTime; a click on a row closes the dialog with that item.
class WebdavListDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit WebdavListDialog(const QList<AssetItem> &items, QWidget *parent = nullptr);

    std::optional<AssetItem> chosen() const { return m_chosen; }
    QListWidget *list() const { return m_list; }
    // The second line of a row: the date of its modifyTime, or nothing when the server gave none.
    static QString dateText(const AssetItem &item);

private:
    QList<AssetItem> m_items;
    QListWidget *m_list;
    std::optional<AssetItem> m_chosen;
};
