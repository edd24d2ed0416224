#pragma once

#include "model/Note.h"
#include "notetext/SearchSnippet.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>

#include <utility>

// The notes of one list and the highlighted row. The model owns its rows: they change only
// through the operations below, each of which tells the views. A list in time order may head
// the first note of every month with the month's title (MonthHeaderRole).
class NoteListModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        NoteRole = Qt::UserRole + 1,
        IdRole,
        SelectedRole,
        // "2026年12月" on the first note of each month while the list shows month titles; empty
        // on every other row.
        MonthHeaderRole,
        // While the list shows a search's results: the SearchSnippet::Snippet of the note's text
        // for the search's words; nothing otherwise.
        SnippetRole
    };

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
    // Replaces the row holding a note with the same id and moves it where its time places it among
    // the others; the highlight stays on its note. Answers the new row, or -1 when it is not listed.
    int updateAndPlaceByTime(const Note &note);

    // Whether the first note of each month carries the month's title (a plain list when not).
    bool showsMonthHeaders() const { return m_monthHeaders; }
    void setMonthHeaders(bool shown);
    // The title a month header gives the local month of `time`, "2026年12月".
    static QString monthTitle(int64_t time);

    // The words of the search whose results the list shows; empty when it shows none.
    const QString &searchKeywords() const { return m_keywords; }
    void setSearchKeywords(const QString &keywords);
    // The snippet of a note's text for the search's words. A light row is read from the start of its
    // text it holds, until its snippet from the whole text is given (setWholeTextSnippets).
    SearchSnippet::Snippet snippet(const Note &note) const;
    // The listed notes whose light rows cannot show their first hit with room around it.
    QList<int64_t> wantingWholeText() const;
    // Snippets made from the whole texts of listed notes, by note id (those of other words are dropped).
    void setWholeTextSnippets(const QString &keywords, const QHash<int64_t, SearchSnippet::Snippet> &snippets);

    // The highlighted row; may point past the end after a reload (then nothing is highlighted).
    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int row);

private:
    void emitRow(int row);
    // The local month of the note's time as year * 12 + month, remembered per note.
    int monthKey(const Note &note) const;
    QString monthHeader(int row) const;

    QList<Note> m_notes;
    int m_selected = 0;
    bool m_monthHeaders = false;
    QString m_keywords;
    // Note id -> its snippet for m_keywords, made from the text the row holds or from the whole text.
    mutable QHash<int64_t, SearchSnippet::Snippet> m_snippets;
    // Note id -> (the time its month was worked out for, that month's key).
    mutable QHash<int64_t, std::pair<int64_t, int>> m_months;
};
