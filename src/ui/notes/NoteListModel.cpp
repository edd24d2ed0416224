#include "notes/NoteListModel.h"

#include "store/NoteDao.h"

NoteListModel::NoteListModel(QList<Note> notes, QObject *parent) : QAbstractListModel(parent), m_notes(std::move(notes))
{
}

int NoteListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_notes.size());
}

QVariant NoteListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Note &note = noteAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return note.title;
    case NoteRole:
        return QVariant::fromValue(note);
    case IdRole:
        return QVariant::fromValue<qint64>(note.id);
    case SelectedRole:
        return index.row() == m_selected;
    default:
        return {};
    }
}

int NoteListModel::indexOfId(int64_t id) const
{
    const QList<Note> &list = notes();
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).id == id)
            return i;
    }
    return -1;
}

void NoteListModel::setNotes(const QList<Note> &notes)
{
    beginResetModel();
    m_notes = notes;
    endResetModel();
}

void NoteListModel::insertFirst(const Note &note)
{
    beginInsertRows({}, 0, 0);
    m_notes.prepend(note);
    endInsertRows();
}

int NoteListModel::insertByTime(const Note &note)
{
    const int row = int(NoteDao::placeByTime(m_notes, note));
    beginInsertRows({}, row, row);
    m_notes.insert(row, note);
    if (row <= m_selected)
        ++m_selected;
    endInsertRows();
    return row;
}

void NoteListModel::removeAt(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    beginRemoveRows({}, row, row);
    m_notes.removeAt(row);
    endRemoveRows();
}

bool NoteListModel::updateNote(const Note &note)
{
    const int row = indexOfId(note.id);
    if (row < 0)
        return false;
    m_notes[row] = note;
    emitRow(row);
    return true;
}

void NoteListModel::setSelectedIndex(int row)
{
    if (row == m_selected)
        return;
    const int old = m_selected;
    m_selected = row;
    emitRow(old);
    emitRow(row);
}

void NoteListModel::emitRow(int row)
{
    if (row >= 0 && row < rowCount())
        Q_EMIT dataChanged(index(row), index(row));
}
