/*
 * Wraps a styled QComboBox in a rounded, shadowed box. The constructor fills the combo from
 * `m_items`, using each key as the text and the optional value as item data, and shows
 * `selectedIndex`. User picks arrive through activated and go to choose. choose updates the stored
 * index, keeps the combo in step and calls `onChanged`.
 */
#include "controls/DesignDropdownButton.h"

#include "base/DiaryLog.h"
#include "theme/Theme.h"

#include <QComboBox>
#include <QDebug>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QListView>

DesignDropdownButton::DesignDropdownButton(const QList<DropdownItem> &items, int width, int selectedIndex,
                                           std::function<void(const DropdownItem &)> onChanged, QWidget *parent)
    : QWidget(parent), m_items(items), m_selectedIndex(selectedIndex), m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("DesignDropdownButton"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedSize(width, 32);
    setStyleSheet(Theme::qss(QStringLiteral("#DesignDropdownButton { background: @card; border-radius: 5px; }")));
    setGraphicsEffect(Theme::commonShadow());

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 0, 10, 0);
    m_combo = new QComboBox(this);
    m_combo->setView(new QListView(m_combo));
    m_combo->setCursor(Qt::PointingHandCursor);
    m_combo->setStyleSheet(Theme::qss(QStringLiteral(
        "QComboBox { border: none; background: transparent; color: @secondaryText; font-size: 13px; padding: 0; }"
        "QComboBox::drop-down { border: none; width: 16px; }"
        "QComboBox::down-arrow { image: url(:/assets/images/ic_arrow_down.svg); width: 12px; height: 12px; }"
        "QComboBox QAbstractItemView { background: @card; color: @secondaryText; border: none;"
        " outline: none; selection-background-color: @selectedRow; selection-color: @accent; }"
        "QComboBox QAbstractItemView::item { min-height: 28px; padding-left: 6px; }")));
    for (const DropdownItem &item : m_items)
        m_combo->addItem(item.key, item.value ? QVariant(*item.value) : QVariant());
    m_combo->setCurrentIndex(m_selectedIndex);
    layout->addWidget(m_combo);
    // activated fires on every user pick, including a pick of the entry already shown, whereas
    // currentIndexChanged would not. This is why choose runs again for a repeated pick.
    connect(m_combo, &QComboBox::activated, this, &DesignDropdownButton::choose);
}

void DesignDropdownButton::choose(int index)
{
    // Indices outside `m_items`, such as -1, are ignored, and `onChanged` is not called for them.
    if (index < 0 || index >= m_items.size())
        return;
    const DropdownItem item = m_items.at(index);
    qCInfo(lcDiary).noquote() << "value = " + item.toString();
    m_selectedIndex = index;
    // This matters when choose is called from code: the combo is moved only if it shows a
    // different entry.
    if (m_combo->currentIndex() != index)
        m_combo->setCurrentIndex(index);
    if (m_onChanged)
        m_onChanged(item);
}
