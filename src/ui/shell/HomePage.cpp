/*
 * Hosts the navigation panel and the page shown, side by side with a 1-pixel divider, and routes
 * every page switch. createPage builds pages from PageTable and setPage installs them, which also
 * moves the panel highlight. getItemFunctions handles the panel's requests and the F1 shortcut.
 * loadOrRefresh loads m_allNotes asynchronously, and it can take over a load begun earlier by
 * startFirstLoad; a token makes only the newest load count. Once, after the first show, settings
 * are initialised, the launch is reported and the panel is rebuilt.
 */
#include "shell/HomePage.h"

#include "app/AppContext.h"
#include "app/FirstRunNote.h"
#include "base/DiaryLog.h"
#include "base/Errors.h"
#include "base/StartupProfile.h"
#include "notes/NoteListWidget.h"
#include "notes/NoteTrash.h"
#include "notes/TimelineWidget.h"
#include "prefs/NoteHive.h"
#include "service/ReportUtil.h"
#include "shell/HomeLeftExpandWidget.h"
#include "shell/HomeLeftShrinkWidget.h"
#include "state/SettingProvider.h"
#include "store/NoteDao.h"
#include "theme/Theme.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QShortcut>
#include <QTimer>

#include <optional>
#include <utility>

HomePage::HomePage(const UiContext &ui, SettingProvider *settings, UserProvider *user, QWidget *parent)
    : QWidget(parent), m_ui(ui), m_settings(settings), m_user(user)
{
    Q_ASSERT(m_settings && m_user);
    // rebuildPanel is called without force here, so a settings change replaces the panel only when
    // the wide or narrow choice differs.
    connect(m_settings, &SettingProvider::changed, this, [this] { rebuildPanel(); });
    m_allNotes.titleInfo.title = QStringLiteral("全部日记");
    m_allNotes.titleInfo.type = NoteTitleInfo::All;
    // The timeline opens on these notes before its reload arrives: they follow the trash at once.
    connect(&m_ui.trash, &NoteTrash::noteMoved, this, [this](const Note &note) {
        // Any copy with the moved note's id is removed. The note is put back at its time position
        // only when isRemove is 0, so a restored note reappears and a trashed one disappears.
        QList<Note> &notes = m_allNotes.noteList;
        notes.removeIf([&note](const Note &n) { return n.id == note.id; });
        if (note.isRemove == 0)
            notes.insert(NoteDao::placeByTime(notes, note), note);
    });

    // The divider is added first. The panel is later inserted at 0 and the page appended, which
    // gives panel, divider, page.
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    auto *line = new QFrame(this);
    line->setFixedWidth(1);
    line->setStyleSheet(Theme::qss(QStringLiteral("background: @divider; border: none;")));
    m_row->addWidget(line);
    m_divider = line;
    rebuildPanel();

    // The timeline first shows whatever m_allNotes holds; when the load ends, loadOrRefresh
    // replaces it with a timeline built from the loaded notes.
    setPage(createPage(PageId::Timeline), PageId::Timeline);
    loadOrRefresh();

    // F1 anywhere in the window opens the tutorial centre.
    auto *help = new QShortcut(QKeySequence::HelpContents, this);
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, [this] { getItemFunctions(PageId::Tutorial); });
}

namespace {

std::optional<QFuture<QList<Note>>> &firstLoad()
{
    // The function-local static holds a load that can start before any HomePage exists.
    static std::optional<QFuture<QList<Note>>> load;
    return load;
}

} // namespace

void HomePage::startFirstLoad(AppContext &app)
{
    // The first loadOrRefresh takes this future instead of starting a second load.
    firstLoad() = FirstRunNote::loadAllNotes(app.hive(), app.notes(), true);
}

void HomePage::loadOrRefresh()
{
    // Each call raises the token, so an older load that ends late sees a mismatch and is dropped.
    // For example, load 1 ends after load 2 started: 1 != 2, so load 1 is ignored.
    const int token = ++m_loadToken;
    // std::exchange empties the slot, so only the first call ever uses the early load.
    std::optional<QFuture<QList<Note>>> started = std::exchange(firstLoad(), std::nullopt);
    QFuture<QList<Note>> load =
        started ? *started : FirstRunNote::loadAllNotes(m_ui.app.hive(), m_ui.app.notes(), true);
    // Passing this as context runs both continuations on this object's thread.
    load.then(this,
              [this, token](const QList<Note> &notes) {
                  if (token != m_loadToken)
                      return; // a newer reload is on its way
                  StartupProfile::mark("notes loaded");
                  m_firstLoadDone = true;
                  m_allNotes.noteList = notes;
                  // Only the timeline takes the notes: a page chosen meanwhile stays.
                  const QDate day = std::exchange(m_dayToShow, QDate());
                  const bool conflicts = std::exchange(m_conflictsToShow, false);
                  if (m_pageNumber == PageId::Timeline) {
                      // A fresh TimelineWidget built from the loaded notes replaces the one shown.
                      auto *timeline = new TimelineWidget(m_ui, m_allNotes, this);
                      setPage(timeline, PageId::Timeline);
                      if (day.isValid())
                          timeline->jumpToDay(day);
                      if (conflicts)
                          timeline->noteList()->showConflictCopies();
                  }
              })
        .onFailed(this, [this](const std::exception &e) {
            // Even on failure the first load counts as done for pages made later; pending requests
            // are dropped, and a shown timeline stops showing its loading state.
            m_firstLoadDone = true;
            m_dayToShow = QDate();
            m_conflictsToShow = false;
            qInfo().noquote() << "loadOrRefresh error = " + errorMessage(e);
            if (auto *timeline = qobject_cast<TimelineWidget *>(m_page))
                timeline->noteList()->setLoading(false);
        });
}

void HomePage::showDay(QDate day)
{
    // The day is acted on by the load continuation that the timeline switch starts.
    m_dayToShow = day;
    getItemFunctions(PageId::Timeline);
}

void HomePage::showConflicts()
{
    m_conflictsToShow = true;
    getItemFunctions(PageId::Timeline);
}

void HomePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show schedules this work; a zero-delay single shot runs it once the event
    // loop gets control again.
    if (m_firstFrameScheduled)
        return;
    m_firstFrameScheduled = true;
    QTimer::singleShot(0, this, &HomePage::afterFirstFrame);
}

void HomePage::afterFirstFrame()
{
    m_settings->init();
    const QString deviceId = m_ui.app.hive().getDeviceId();
    qCInfo(lcDiary).noquote() << "deviceId = " + deviceId;
    ReportUtil::reportLaunch(m_ui.app.network(), deviceId);
    m_styleLoaded = true;
    // Without force, the panel is swapped only if init changed the wide or narrow choice.
    rebuildPanel();
}

void HomePage::rebuildPanel(bool force)
{
    // Any nonzero value means the wide panel.
    const bool wide = m_settings->getHomePanelExpand() != 0;
    if (m_panel && m_panel->isWide() == wide && !force)
        return;
    if (m_panel) {
        m_row->removeWidget(m_panel);
        m_panel->hide();
        m_panel->deleteLater();
    }
    if (wide)
        m_panel = new HomeLeftExpandWidget(m_ui, m_user, this);
    else
        m_panel = new HomeLeftShrinkWidget(m_ui, m_user, this);
    // The new panel takes over the highlight of the page shown.
    m_panel->setSelectedEntry(m_pageNumber);
    connect(m_panel, &HomeLeftPanel::pageRequested, this, &HomePage::getItemFunctions);
    // Index 0 keeps the panel to the left of the divider.
    m_row->insertWidget(0, m_panel);
    Q_EMIT panelChanged();
}

QWidget *HomePage::createPage(PageId number)
{
    const PageEntry *entry = PageTable::find(int(number));
    if (!entry)
        return nullptr;
    // PageSite hands the page the shared state: settings, user, the note list and whether the
    // first load is done.
    return entry->make(PageSite{m_ui, m_settings, m_user, m_allNotes, m_firstLoadDone, this});
}

void HomePage::getItemFunctions(PageId page)
{
    const PageEntry *entry = PageTable::find(int(page));
    // For an unknown page, the widget only repaints.
    if (!entry) {
        update();
        return;
    }
    // The timeline is recreated only when another page is shown, but it is always reloaded, so
    // choosing it again refreshes it.
    if (page == PageId::Timeline) {
        if (m_pageNumber != PageId::Timeline)
            setPage(createPage(page), page);
        loadOrRefresh();
        update();
        return;
    }
    // The settings page opens on its settings view again, even from its about view.
    if (page != m_pageNumber || page == PageId::Settings)
        setPage(createPage(page), page);
    update();
}

void HomePage::restyle()
{
    // The divider's style is rebuilt through Theme::qss, so it takes the current palette.
    m_divider->setStyleSheet(Theme::qss(QStringLiteral("background: @divider; border: none;")));
    // force rebuilds the panel even when its width choice is unchanged, so it takes the new
    // colours.
    rebuildPanel(true);
    setPage(createPage(m_pageNumber), m_pageNumber);
    if (m_pageNumber == PageId::Timeline)
        loadOrRefresh();
}

void HomePage::setPage(QWidget *page, PageId number)
{
    if (m_page) {
        m_row->removeWidget(m_page);
        m_page->hide();
        // The old page leaves the layout and is hidden at once, and deleteLater frees it from the
        // event loop.
        m_page->deleteLater();
    }
    m_page = page;
    m_pageNumber = number;
    // Every way to a page comes here, so the panel always marks the page shown: its entry, or
    // none for a page without one.
    m_panel->setSelectedEntry(number);
    // Stretch 1 gives the page all the width left beside the panel and divider.
    m_row->addWidget(m_page, 1);
    // A child added to a parent already visible stays hidden until shown; before the first show,
    // the page appears along with this widget.
    if (isVisible())
        m_page->show();
}
