#pragma once

#include "model/Note.h"

#include <QAbstractListModel>
#include <QList>

// The notes of one list and the highlighted row. The model owns its rows: they change only
// through the operations below, each of which tells the views.
class NoteListModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { NoteRole = Qt::UserRole + 1, IdRole, SelectedRole };

    explicit NoteListModel(QList<Note> notes = {}, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const QList<Note> &notes() const { return m_notes; }
    const Note &noteAt(int row) const { return m_notes.at(row); }
    int indexOfId(int64_t id) const;

    void setNotes(const QList<Note> &notes);
    void insertFirst(const Note &note);
    // Puts `note` where the list's newest-first order places it (NoteDao::placeByTime); the
    // highlight stays on its note. Answers the row.
    int insertByTime(const Note &note);
    void removeAt(int row);
    // Replaces the row holding a note with the same id; false when there is none.
    bool updateNote(const Note &note);

    // The highlighted row; may point past the end after a reload (then nothing is highlighted).
    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int row);

private:
    void emitRow(int row);

    QList<Note> m_notes;
    int m_selected = 0;
};
