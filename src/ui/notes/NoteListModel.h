#pragma once

#include "model/NoteListWrap.h"

#include <QAbstractListModel>

// The notes of one list, read from and written to its NoteListWrap itself (never a copy), and
// the highlighted row.
class NoteListModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { NoteRole = Qt::UserRole + 1, IdRole, SelectedRole };

    explicit NoteListModel(NoteListWrapPtr wrap, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const NoteListWrapPtr &wrap() const { return m_wrap; }
    const QList<Note> &notes() const { return m_wrap->noteList; }
    const Note &noteAt(int row) const { return m_wrap->noteList.at(row); }
    int indexOfId(int64_t id) const;

    // The wrap's list was changed by its owner: show it afresh.
    void reload();
    void setNotes(const QList<Note> &notes);
    void insertFirst(const Note &note);
    void removeAt(int row);
    // Replaces the row holding a note with the same id; false when there is none.
    bool updateNote(const Note &note);

    // The highlighted row; may point past the end after a reload (then nothing is highlighted).
    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int row);

private:
    void emitRow(int row);

    NoteListWrapPtr m_wrap;
    int m_selected = 0;
};
