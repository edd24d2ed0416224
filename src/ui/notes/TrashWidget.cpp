#include "notes/TrashWidget.h"

#include "base/Errors.h"
#include "notes/TimelineWidget.h"
#include "store/AppDB.h"

#include <QDebug>
#include <QVBoxLayout>

TrashWidget::TrashWidget(QWidget *parent) : QWidget(parent)
{
    NoteListWrap wrap;
    wrap.titleInfo.title = QStringLiteral("回收站");
    wrap.titleInfo.type = NoteTitleInfo::Trash;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_timeline = new TimelineWidget(wrap, this);
    layout->addWidget(m_timeline);

    AppDB::instance()
        .noteDao()
        .getTrash()
        .then(this,
              [this](const QList<Note> &notes) {
                  m_loaded = true;
                  m_timeline->setNotes(notes);
              })
        .onFailed(this, [](const std::exception &e) { qInfo().noquote() << "getTrash error = " + errorMessage(e); });
}
