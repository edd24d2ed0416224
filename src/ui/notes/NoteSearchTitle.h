#pragma once

#include "controls/DesignDropdownButton.h"
#include "notes/NoteAction.h"

#include <QDate>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

// The search bar: a text field (Enter searches), "取消", and the year and month drop-downs,
// which only take effect with the next search.
class NoteSearchTitle final : public QWidget
{
    Q_OBJECT
public:
    explicit NoteSearchTitle(NoteAction action, QWidget *parent = nullptr);

    // "选择年份", then the year of `today` and the 8 years before it.
    static QList<DropdownItem> yearItems(const QDate &today);
    // "选择月份", then "1月" … "12月".
    static QList<DropdownItem> monthItems();
    // The request that submitting would send now.
    SearchInfo searchInfo() const;

    QLineEdit *field() const { return m_field; }
    QPushButton *cancelButton() const { return m_cancel; }
    // "找到 N 篇" beside the date choices, once a search has shown its results.
    void showHitCount(int count);
    QLabel *hitCountLabel() const { return m_hitCount; }
    DesignDropdownButton *yearDropdown() const { return m_year; }
    DesignDropdownButton *monthDropdown() const { return m_month; }

private:
    NoteAction m_action;
    QList<DropdownItem> m_years;
    int m_yearIndex = 0;
    int m_monthValue = 0;
    QLineEdit *m_field;
    QPushButton *m_cancel;
    QLabel *m_hitCount = nullptr;
    DesignDropdownButton *m_year;
    DesignDropdownButton *m_month;
};
