#pragma once

#include "TestDataDir.h"

#include "state/UiContext.h"

#include <QList>

#include <memory>

class AppContext;
class AppDB;
class NoteHive;
struct Category;
struct Note;

// What `main` makes for the window, made for one test in a fresh data folder: the test process's
// application context (TestContext) opened there, the window's services and the UiContext that hands
// them to pages. Everything is closed again when the object goes away. For tests of widgets over real storage; a
// storage test alone takes PrivateDatabaseFixture.
class AppInstanceFixture final
{
public:
    AppInstanceFixture();
    ~AppInstanceFixture();
    Q_DISABLE_COPY_MOVE(AppInstanceFixture)

    const TestDataDir &dir() const { return *m_dir; }
    AppContext &app();
    AppDB &db();
    NoteHive &hive();
    const UiContext &ui() const;

    // Stores `note` and waits for it.
    void insert(const Note &note);
    // Every row of the note table (trash included), waited for.
    QList<Note> allNotes();
    // A stored note with `title`, its time `minutesAgo` before now (so the order is known).
    Note addNote(const QString &title, int minutesAgo, const QString &content = {}, int isRemove = 0);
    // A stored category named `name`, its time `minutesAgo` before now.
    Category addCategory(const QString &name, const QString &desc, int minutesAgo);
    // Drops the note table through a second connection to the same file, so that every later
    // write of the application's connection fails as it would on a damaged diary.
    void dropNoteTable();

private:
    struct Parts;
    std::unique_ptr<TestDataDir> m_dir;
    std::unique_ptr<Parts> m_parts;
};
