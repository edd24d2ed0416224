#pragma once

#include "controls/DesignDropdownButton.h"
#include "notes/NoteAction.h"

#include <QDate>
#include <QWidget>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

// The search bar: a text field (Enter searches), "取消", the year and month drop-downs and, under
// "筛选", the mood, weather, place and day-span filters and "只看冲突副本"; every choice re-runs the
// search at once.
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

    // "全部心情", then every mood of the pickers by name; the same for the weather.
    static QList<DropdownItem> moodItems();
    static QList<DropdownItem> weatherItems();
    QPushButton *filterButton() const { return m_filterButton; }
    QWidget *filterPanel() const { return m_filterPanel; }
    DesignDropdownButton *moodDropdown() const { return m_mood; }
    DesignDropdownButton *weatherDropdown() const { return m_weather; }
    QLineEdit *placeField() const { return m_place; }
    // A day span's ends; the earliest date, shown as "不限", leaves that end open.
    QDateEdit *fromEdit() const { return m_from; }
    QDateEdit *toEdit() const { return m_to; }
    QPushButton *clearFiltersButton() const { return m_clearFilters; }
    // "只看冲突副本": only the conflict copies sync made.
    QCheckBox *conflictCopiesCheck() const { return m_conflictCopies; }
    // Opens the filters with only the conflict copies kept, and searches.
    void showConflictCopies();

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

    void buildFilterPanel();
    // Reads the filters from their controls and searches again.
    void filtersChanged();
    void clearFilters();

    QPushButton *m_filterButton = nullptr;
    QWidget *m_filterPanel = nullptr;
    DesignDropdownButton *m_mood = nullptr;
    DesignDropdownButton *m_weather = nullptr;
    QLineEdit *m_place = nullptr;
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
    QPushButton *m_clearFilters = nullptr;
    QCheckBox *m_conflictCopies = nullptr;
    int m_moodIndex = 0;
    int m_weatherIndex = 0;
    bool m_clearing = false;
};
