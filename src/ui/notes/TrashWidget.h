#pragma once

#include "model/NoteListWrap.h"
#include "state/UiContext.h"

#include <QWidget>

class TimelineWidget;

// The trash: the note page on the notes in the trash, with the trash bar; deleting here purges.
class TrashWidget final : public QWidget
{
    Q_OBJECT
public:
    explicit TrashWidget(const UiContext &ui, QWidget *parent = nullptr);

    TimelineWidget *timeline() const { return m_timeline; }
    // True once the trashed notes have arrived.
    bool isLoaded() const { return m_loaded; }

private:
    UiContext m_ui;
    TimelineWidget *m_timeline;
    bool m_loaded = false;
};
