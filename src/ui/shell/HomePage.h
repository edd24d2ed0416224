#pragma once

#include "model/Note.h"
#include "model/NoteListWrap.h"

#include <QPointer>
#include <QWidget>

class HomeLeftPanel;
class QHBoxLayout;
class SettingProvider;

// The application's only top-level page: the navigation panel (narrow or wide, following the
// stored style), a one-pixel divider and the current page.
class HomePage final : public QWidget
{
    Q_OBJECT
public:
    explicit HomePage(QWidget *parent = nullptr);

    // The page switch: 1 timeline, 2 categories, 3 cloud, 4 trash, 5 settings, 6 feedback,
    // 7 personal page, 8 statistics; any other number keeps the current page. Choosing the page
    // already shown keeps it (the timeline reloads its notes).
    void getItemFunctions(int page);
    // Writes the first-run note when due, then reloads the timeline's notes.
    void loadOrRefresh();
    // Writes the first-run note once in the diary's life (the flag is cleared first).
    void initFirstData();

    // What the timeline of all notes shows; one for the whole program.
    static NoteListWrapPtr allNoteListWrap();
    // The first-run note and its text.
    static Note firstNote();
    static QString firstNoteContent();

    QWidget *currentPage() const { return m_page; }
    int currentPageNumber() const { return m_pageNumber; }
    HomeLeftPanel *panel() const { return m_panel; }
    // True once the stored panel style has been applied after the first frame.
    bool isStyleLoaded() const { return m_styleLoaded; }

Q_SIGNALS:
    // A panel of the other style took the place of the old one.
    void panelChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void afterFirstFrame();
    void rebuildPanel();
    void setPage(QWidget *page, int number);
    QWidget *createPage(int number);

    SettingProvider *m_settings;
    QHBoxLayout *m_row;
    HomeLeftPanel *m_panel = nullptr;
    QWidget *m_page = nullptr;
    int m_pageNumber = 1;
    bool m_firstFrameScheduled = false;
    bool m_styleLoaded = false;
    int m_loadToken = 0;
};
