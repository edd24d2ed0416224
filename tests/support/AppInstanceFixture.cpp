#include "AppInstanceFixture.h"

#include "TestContext.h"

#include "base/Clock.h"
#include "model/Category.h"
#include "model/Note.h"
#include "paths/AppPath.h"
#include "prefs/NoteHive.h"
#include "store/AppDB.h"
#include "store/SqliteDb.h"

#include <QDir>

AppInstanceFixture::AppInstanceFixture() : m_dir(std::make_unique<TestDataDir>())
{
    AppDB::instance().open(AppPath::getDatabaseDir()).waitForFinished();
    NoteHive::instance().init(AppPath::getDocumentDir());
    NoteHive::instance().open();
    // The window's pages reach the network manager and the job runner through the linked context.
    TestContext::shared();
}

AppInstanceFixture::~AppInstanceFixture()
{
    AppDB::instance().worker().waitForDone();
    AppDB::instance().close();
    NoteHive::instance().close();
}

void AppInstanceFixture::insert(const Note &note)
{
    AppDB::instance().noteDao().insert(note).waitForFinished();
}

QList<Note> AppInstanceFixture::allNotes()
{
    QList<Note> all = AppDB::instance().noteDao().getByTimeDesc().result();
    all.append(AppDB::instance().noteDao().getTrash().result());
    return all;
}

Note AppInstanceFixture::addNote(const QString &title, int minutesAgo, const QString &content, int isRemove)
{
    Note note;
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
    AppDB::instance().categoryDao().insert(category).waitForFinished();
    return category;
}

void AppInstanceFixture::dropNoteTable()
{
    AppDB::instance().worker().waitForDone();
    SqliteDb second;
    second.open(QDir(AppPath::getDatabaseDir()).filePath(QStringLiteral("note.db")));
    second.exec(QStringLiteral("DROP TABLE note"));
    second.close();
}
