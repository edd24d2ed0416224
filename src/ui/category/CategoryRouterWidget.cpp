/*
 * Switches the category page between a fresh CategoryWidget grid and a TimelineWidget with one
 * category's notes, keeping only one of them in the layout at a time. A counter bumped by every
 * switch lets the code ignore a note load that finishes after the user has already moved on.
 */
#include "category/CategoryRouterWidget.h"

#include "app/AppContext.h"
#include "base/Errors.h"
#include "category/CategoryWidget.h"
#include "notes/TimelineWidget.h"
#include "store/CategoryDao.h"
#include "store/NoteDao.h"

#include <QDebug>
#include <QVBoxLayout>

CategoryRouterWidget::CategoryRouterWidget(const UiContext &ui, QWidget *parent) : QWidget(parent), m_ui(ui)
{
    setObjectName(QStringLiteral("CategoryRouterWidget"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    showGrid();
}

void CategoryRouterWidget::setView(QWidget *view)
{
    if (m_view) {
        layout()->removeWidget(m_view);
        // deleteLater defers destruction, so a view whose own callback led here is not deleted
        // while that callback is still running (the note page's way back calls showGrid); hide
        // takes it off screen at once.
        m_view->deleteLater();
        m_view->hide();
    }
    m_view = view;
    layout()->addWidget(view);
    view->show();
    Q_EMIT viewChanged();
}

void CategoryRouterWidget::showGrid()
{
    // Bumping the counter drops any note load still pending from an earlier jump.
    ++m_jump;
    m_notePage = nullptr;
    m_wrap = {};
    m_grid = new CategoryWidget(
        m_ui,
        [this](const Category &category) {
            m_chosen = category;
            jumpToNoteList();
        },
        this);
    setView(m_grid);
}

void CategoryRouterWidget::jumpToNoteList()
{
    const int jump = ++m_jump;
    // Copied by value, so the page is labelled with the category chosen at call time even if
    // m_chosen changes before the notes arrive.
    const Category category = m_chosen;
    m_ui.app.notes()
        .getByCategory(category.id)
        .then(this,
              [this, jump, category](const QList<Note> &notes) {
                  // A newer jump or a return to the grid has bumped the counter since this load
                  // started, so this result is stale and the current view stays.
                  if (jump != m_jump)
                      return;
                  NoteListWrap wrap;
                  wrap.titleInfo.title = category.categoryName;
                  wrap.titleInfo.type = NoteTitleInfo::CategoryList;
                  wrap.titleInfo.categoryId = category.id;
                  wrap.noteList = notes;

                  // The note page's category bar carries the way back to the grid.
                  auto *page = new TimelineWidget(m_ui, wrap, this, [this] { showGrid(); });
                  page->setObjectName(QStringLiteral("CategoryNotePage"));

                  m_grid = nullptr;
                  m_wrap = wrap;
                  m_notePage = page;
                  setView(page);
              })
        .onFailed(this,
                  [](const QException &e) { qInfo().noquote() << "load category notes failed = " + errorMessage(e); });
}
