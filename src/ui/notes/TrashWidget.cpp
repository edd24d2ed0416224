/*
 * Builds the trash page: a timeline set up with the trash title and type fills the widget edge to
 * edge. The trashed notes are then fetched asynchronously from the note store and handed to the
 * timeline once they arrive.
 */
#include "notes/TrashWidget.h"

#include "app/AppContext.h"
#include "base/Errors.h"
#include "notes/TimelineWidget.h"
#include "store/CategoryDao.h"
#include "store/NoteDao.h"

#include <QDebug>
#include <QVBoxLayout>

TrashWidget::TrashWidget(const UiContext &ui, QWidget *parent) : QWidget(parent), m_ui(ui)
{
    NoteListWrap wrap;
    wrap.titleInfo.title = QStringLiteral("回收站");
    wrap.titleInfo.type = NoteTitleInfo::Trash;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_timeline = new TimelineWidget(m_ui, wrap, this);
    layout->addWidget(m_timeline);

    // The continuation and failure handler are bound to this widget, so they are dropped if the
    // page goes away first. On failure only a log line is written: the timeline stays empty and
    // m_loaded stays false.
    m_ui.app.notes()
        .getTrash()
        .then(this,
              [this](const QList<Note> &notes) {
                  m_loaded = true;
                  m_timeline->setNotes(notes);
              })
        .onFailed(this, [](const std::exception &e) { qInfo().noquote() << "getTrash error = " + errorMessage(e); });
}
