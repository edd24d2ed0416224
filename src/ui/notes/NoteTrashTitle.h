#pragma once

#include "notes/NoteAction.h"

#include <QWidget>

class CircleButton;

// The trash bar: "回收站" and the "清空" button, which asks for a confirmation first.
class NoteTrashTitle final : public QWidget
{
    Q_OBJECT
public:
    explicit NoteTrashTitle(NoteAction action, QWidget *parent = nullptr);

    CircleButton *cleanButton() const { return m_clean; }

private:
    CircleButton *m_clean;
};
