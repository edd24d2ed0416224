#pragma once

#include "shell/PageTable.h"

#include <QAbstractButton>
#include <QList>

// One entry of a navigation panel.
struct HomeNavEntry
{
    QString title;
    QString icon;
    PageId page;
};

// An entry of the navigation panel: icon over title in the narrow panel, icon beside title in
// a row in the wide one. The selected entry is drawn in purple with the icon's "_select" variant.
class HomeNavButton final : public QAbstractButton
{
    Q_OBJECT
public:
    // "时光轴", "分类", "统计", "云同步", "回收站", top to bottom.
    static const QList<HomeNavEntry> &entries();

    HomeNavButton(const HomeNavEntry &entry, bool wide, QWidget *parent = nullptr);

    const HomeNavEntry &entry() const { return m_entry; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // The colour the title is drawn in.
    QColor titleColor() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    HomeNavEntry m_entry;
    bool m_wide;
    bool m_selected = false;
    bool m_hover = false;
};
