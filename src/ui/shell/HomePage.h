#pragma once

#include "model/NoteListWrap.h"
#include "shell/PageTable.h"
#include "state/UiContext.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

class AppContext;
class HomeLeftPanel;
class QHBoxLayout;
class SettingProvider;
class UserProvider;

// The application's only top-level page: the navigation panel (narrow or wide, following the
// stored style), a one-pixel divider and the current page.
class HomePage final : public QWidget
{
    Q_OBJECT
public:
    // The panel style and the account come from the window, which outlives the page.
    HomePage(const UiContext &ui, SettingProvider *settings, UserProvider *user, QWidget *parent = nullptr);

    // The page switch; a value that names no page keeps the current page. Choosing the page
    // already shown keeps it (the timeline reloads its notes).
    void getItemFunctions(PageId page);
    // Writes the first-run note when due, then reloads the timeline's notes.
    void loadOrRefresh();
    // Opens the timeline on the newest note of `day` (TimelineWidget::jumpToDay) once its notes are loaded.
    void showDay(QDate day);
    // Opens the timeline searching for the conflict copies sync made ("只看冲突副本").
    void showConflicts();
    // Starts the timeline's first load before the window is built; the first home page takes it
    // instead of starting its own, so the read runs while the window is being made.
    static void startFirstLoad(AppContext &app);

    // What the timeline of all notes was last opened on.
    const NoteListWrap &allNoteListWrap() const { return m_allNotes; }

    QWidget *currentPage() const { return m_page; }
    PageId currentPageNumber() const { return m_pageNumber; }
    HomeLeftPanel *panel() const { return m_panel; }
    // True once the stored panel style has been applied after the first frame.
    bool isStyleLoaded() const { return m_styleLoaded; }
    // Builds the panel and the page shown again, in the palette now in force.
    void restyle();
    // True once the first load of the timeline's notes has ended (with notes or with a failure).
    bool isFirstLoadDone() const { return m_firstLoadDone; }

Q_SIGNALS:
    // A panel of the other style took the place of the old one.
    void panelChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void afterFirstFrame();
    void rebuildPanel(bool force = false);
    void setPage(QWidget *page, PageId number);
    QWidget *createPage(PageId number);

    UiContext m_ui;
    SettingProvider *m_settings;
    UserProvider *m_user;
    NoteListWrap m_allNotes;
    QHBoxLayout *m_row;
    QWidget *m_divider;
    HomeLeftPanel *m_panel = nullptr;
    QWidget *m_page = nullptr;
    PageId m_pageNumber = PageId::Timeline;
    bool m_firstFrameScheduled = false;
    bool m_styleLoaded = false;
    bool m_firstLoadDone = false;
    int m_loadToken = 0;
    QDate m_dayToShow;              // asked for by showDay, until the timeline's notes arrive
    bool m_conflictsToShow = false; // asked for by showConflicts, until the timeline's notes arrive
};
