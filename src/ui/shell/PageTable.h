#pragma once

#include "model/NoteListWrap.h"
#include "state/UiContext.h"

#include <QList>
#include <QString>

#include <functional>

class QWidget;
class SettingProvider;
class UserProvider;

// The pages of the home page. The numbers are the ones "--page" accepts and the console shows;
// they never change.
enum class PageId : int {
    Timeline = 1,
    Categories = 2,
    Cloud = 3,
    Trash = 4,
    Settings = 5,
    Feedback = 6,
    Personal = 7,
    Statistics = 8,
    Tutorial = 9,
};

// What a page is made with: the window's services and state, the timeline's notes as last loaded,
// and the widget that holds the page.
struct PageSite
{
    const UiContext &ui;
    SettingProvider *settings;
    UserProvider *user;
    const NoteListWrap &allNotes;
    // False until the timeline's first load has ended: the timeline shows no "nothing here" yet.
    bool firstLoadDone;
    QWidget *parent;
};

// One page: its number, its word for the command line's help, its title, its entry in the navigation
// panel (a place from the top and an icon, or none) and how it is made.
struct PageEntry
{
    PageId id;
    QString word;
    QString title;
    // 0 for the panel's top entry; -1 when the panel has no entry for the page.
    int panelSlot;
    QString icon;
    std::function<QWidget *(const PageSite &site)> make;
};

// The one table of pages: the home page makes its pages from it, the navigation panels take their
// entries from it, and "--page" and its help follow it. A new page is one more row here.
namespace PageTable {

// Every page, by number.
const QList<PageEntry> &pages();
// The page numbered `number`, or null for a number that names no page.
const PageEntry *find(int number);
// The navigation panel's entries, top to bottom.
QList<PageEntry> panelEntries();
// "1 timeline, 2 categories, …": the numbers "--page" takes.
QString numberHelp();

} // namespace PageTable
