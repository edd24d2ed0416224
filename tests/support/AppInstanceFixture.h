#pragma once

#include "TestDataDir.h"

#include <QList>

#include <memory>

struct Category;
struct Note;

// The application's own instances (AppDB::instance() and NoteHive::instance(), the ones widgets
// reach) opened in a fresh data folder for one test and closed again when the object goes away;
// the test process's application context (TestContext) is linked for the widgets as well.
// For tests of widgets over real storage; a storage test alone takes PrivateDatabaseFixture.
class AppInstanceFixture final
{
public:
    AppInstanceFixture();
    ~AppInstanceFixture();
    Q_DISABLE_COPY_MOVE(AppInstanceFixture)

    const TestDataDir &dir() const { return *m_dir; }

    // Stores `note` and waits for it.
    static void insert(const Note &note);
    // Every row of the note table (trash included), waited for.
    static QList<Note> allNotes();
    // A stored note with `title`, its time `minutesAgo` before now (so the order is known).
    static Note addNote(const QString &title, int minutesAgo, const QString &content = {}, int isRemove = 0);
    // A stored category named `name`, its time `minutesAgo` before now.
    static Category addCategory(const QString &name, const QString &desc, int minutesAgo);
    // Drops the note table through a second connection to the same file, so that every later
    // write of the application's connection fails as it would on a damaged diary.
    static void dropNoteTable();

private:
    std::unique_ptr<TestDataDir> m_dir;
};
