/*
 * Builds the window's services for one test over the process-wide application context, opened
 * inside a fresh data folder, and tears them down again. The data folder is made in the
 * initializer list before Parts, so the store opens inside it. The helpers write through the
 * application's store and wait on each future, so the rows are there when they return.
 */
#include "AppInstanceFixture.h"

#include "TestContext.h"
#include "app/AppContext.h"
#include "base/Clock.h"
#include "editor/NoteWeatherFill.h"
#include "image/AppImage.h"
#include "math/MathRenderer.h"
#include "model/Category.h"
#include "model/Note.h"
#include "notes/NoteTrash.h"
#include "paths/AppPath.h"
#include "prefs/NoteHive.h"
#include "store/AppDB.h"
#include "store/SqliteDb.h"

#include <QDir>

struct AppInstanceFixture::Parts
{
    AppContext &app = TestContext::shared();
    // The comma operator opens the application during member initialization, before any service
    // that takes its notes, hive or network is built; member order is the call order.
    bool opened = (app.open(), true); // the services below hold the opened store
    NoteTrash trash{app.notes()};
    NoteWeatherFill weather{app.hive(), app.network()};
    AppImage images{app.network()};
    MathRenderer math;
    UiContext ui{app, trash, images, weather, math};
};

AppInstanceFixture::AppInstanceFixture() : m_dir(std::make_unique<TestDataDir>())
{
    m_parts = std::make_unique<Parts>();
}

AppInstanceFixture::~AppInstanceFixture()
{
    // The context is shared and not owned, so its reference is taken first; the services are
    // destroyed before the store they hold is shut down.
    AppContext &app = m_parts->app;
    m_parts.reset();
    app.shutdown();
}

AppContext &AppInstanceFixture::app()
{
    return m_parts->app;
}

AppDB &AppInstanceFixture::db()
{
    return m_parts->app.db();
}

NoteHive &AppInstanceFixture::hive()
{
    return m_parts->app.hive();
}

const UiContext &AppInstanceFixture::ui() const
{
    return m_parts->ui;
}

void AppInstanceFixture::insert(const Note &note)
{
    db().noteDao().insert(note).waitForFinished();
}

QList<Note> AppInstanceFixture::allNotes()
{
    QList<Note> all = db().noteDao().getByTimeDesc().result();
    all.append(db().noteDao().getTrash().result());
    return all;
}

Note AppInstanceFixture::addNote(const QString &title, int minutesAgo, const QString &content, int isRemove)
{
    Note note;
    // The int64_t cast keeps large offsets from overflowing int, since 40000 minutes is 2.4e9 ms.
    // With minutesAgo 2, time is now minus 120000 and the id is that time plus 2.
    note.time = Clock::nowMs() - int64_t(minutesAgo) * 60 * 1000;
    note.id = note.time + minutesAgo; // distinct even when times collide
    note.title = title;
    note.content = content;
    note.isRemove = isRemove;
    insert(note);
    return note;
}

Category AppInstanceFixture::addCategory(const QString &name, const QString &desc, int minutesAgo)
{
    Category category;
    category.time = Clock::nowMs() - int64_t(minutesAgo) * 60 * 1000;
    category.id = category.time + minutesAgo;
    category.categoryName = name;
    category.categoryDesc = desc;
    db().categoryDao().insert(category).waitForFinished();
    return category;
}

void AppInstanceFixture::dropNoteTable()
{
    // Writes already queued on the application's worker finish first, so none of them lands after
    // the table is gone.
    db().worker().waitForDone();
    SqliteDb second;
    second.open(QDir(AppPath::getDatabaseDir()).filePath(QStringLiteral("note.db")));
    second.exec(QStringLiteral("DROP TABLE note"));
    second.close();
}
