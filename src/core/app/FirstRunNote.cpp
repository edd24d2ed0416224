/*
 * Inserts the welcome note once, on the diary's first start, and issues the timeline's first query
 * behind that insert on the same data access object.
 */
#include "app/FirstRunNote.h"

#include "base/Errors.h"
#include "prefs/NoteHive.h"
#include "store/NoteDao.h"

#include <QDebug>

Note FirstRunNote::build()
{
    Note note;
    note.title = title();
    note.content = content();
    return note;
}

bool FirstRunNote::initFirstData(NoteHive &hive, NoteDao &dao)
{
    if (!hive.getFirst())
        return false;
    hive.setFirst();
    dao.insert(build()).onFailed([](const std::exception &e) {
        qInfo().noquote() << "initFirstData error = " + errorMessage(e);
        // The failure handler yields 0 in place of the new note's id, so the failure ends there.
        return int64_t(0);
    });
    return true;
}

QFuture<QList<Note>> FirstRunNote::loadAllNotes(NoteHive &hive, NoteDao &dao, bool cards)
{
    try {
        // A flag read or an insert that throws is logged here, and the query below still runs.
        initFirstData(hive, dao);
    } catch (const std::exception &e) {
        qInfo().noquote() << "initFirstData error = " + errorMessage(e);
    }
    return cards ? dao.getCardsByTimeDesc(true) : dao.getByTimeDesc();
}
