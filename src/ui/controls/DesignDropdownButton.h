#pragma once

#include "model/FunctionInfo.h"

#include <QList>
#include <QWidget>

#include <functional>

class QComboBox;

using DropdownItem = FunctionInfo<QString, int>;

// A white rounded box with the common shadow holding a drop-down list. The owner sets the entry
// shown at creation; afterwards the control keeps the user's choice itself.
class DesignDropdownButton final : public QWidget
{
    Q_OBJECT
public:
    DesignDropdownButton(const QList<DropdownItem> &items, int width, int selectedIndex,
                         std::function<void(const DropdownItem &)> onChanged, QWidget *parent = nullptr);

    int selectedIndex() const { return m_selectedIndex; }
    const QList<DropdownItem> &items() const { return m_items; }
    QComboBox *comboBox() const { return m_combo; }
    // What choosing entry `index` in the list does (also when it is already shown).
    void choose(int index);

private:
    QList<DropdownItem> m_items;
    int m_selectedIndex;
    std::function<void(const DropdownItem &)> m_onChanged;
    QComboBox *m_combo;
};
