/*
 * Lists the given archives in their order, one row each with the name and, when known, the date on
 * a second line, and accepts with the clicked item stored in m_chosen.
 */
#include "cloud/WebdavListDialog.h"

#include "base/DateUtil.h"
#include "cloud/CloudDialogUtil.h"
#include "theme/Theme.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

QString WebdavListDialog::dateText(const AssetItem &item)
{
    // A modifyTime of zero or below means no date, and the row then shows the name alone.
    return item.modifyTime > 0 ? DateUtil::getTimeText(item.modifyTime) : QString();
}

WebdavListDialog::WebdavListDialog(const QList<AssetItem> &items, QWidget *parent) : QDialog(parent), m_items(items)
{
    setWindowTitle(QStringLiteral("选择恢复文件"));
    setModal(true);
    resize(394, 525);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    layout->addWidget(CloudDialogUtil::titleLabel(QStringLiteral("选择恢复文件"), this));

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("webdavList"));
    m_list->setSpacing(4);
    m_list->setStyleSheet(Theme::qss(
        QStringLiteral("QListWidget { background: @pageBackground; border: none; border-radius: 10px; padding: 6px; }"
                       "QListWidget::item { background: @card; border-radius: 8px; color: @text; }")));
    for (const AssetItem &item : items) {
        const QString date = dateText(item);
        auto *row = new QListWidgetItem(date.isEmpty() ? item.name : item.name + QLatin1Char('\n') + date, m_list);
        row->setSizeHint(QSize(0, 58));
    }
    layout->addWidget(m_list, 1);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *row) {
        // Rows were added in the order of m_items, so a row's index is its item's index; the
        // bounds check ignores any row outside that range.
        const int index = m_list->row(row);
        if (index >= 0 && index < m_items.size()) {
            m_chosen = m_items.at(index);
            accept();
        }
    });
}
