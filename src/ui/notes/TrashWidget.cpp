#include "notes/TrashWidget.h"

#include "notes/TimelineWidget.h"
#include "store/AppDB.h"
#include "util/Errors.h"

#include <QDebug>
#include <QVBoxLayout>

TrashWidget::TrashWidget(QWidget *parent) : QWidget(parent), m_wrap(std::make_shared<NoteListWrap>())
{
    m_wrap->titleInfo.title = QStringLiteral("回收站");
    m_wrap->titleInfo.type = NoteTitleInfo::Trash;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_timeline = new TimelineWidget(m_wrap, this);
    layout->addWidget(m_timeline);

    AppDB::instance()
        .noteDao()
        .getTrash()
        .then(this, [this](const QList<Note> &notes) {
            m_wrap->noteList = notes;
            m_loaded = true;
            m_timeline->refresh();
        })
        .onFailed(this, [](const std::exception &e) {
            qInfo().noquote() << "getTrash error = " + errorMessage(e);
        });
}
