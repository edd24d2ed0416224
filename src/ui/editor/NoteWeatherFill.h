#pragma once

#include "model/Note.h"
#include "model/Weather.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>

class NoteHive;
class QNetworkAccessManager;
class WeatherClient;

// Fills in the weather of notes created in this run from the weather service. A new note takes
// the default place when it has none; while it has a place and the user has not chosen its
// weather, the weather of that place is looked up (once per place) and handed to the editor.
// The user's own choice always wins: once the weather dialog has answered for a note, nothing
// automatic touches that note again, and an answer still on its way is dropped. Without a
// service, without network or with an answer the table does not know, nothing changes and
// nothing is shown.
class NoteWeatherFill final : public QObject
{
    Q_OBJECT
public:
    // Asks the weather service through `network`; both outlive the filler.
    NoteWeatherFill(NoteHive &hive, QNetworkAccessManager &network, QObject *parent = nullptr);
    Q_DISABLE_COPY_MOVE(NoteWeatherFill)

    // The add path's new note: the default place when it has none; the note is watched from now on.
    Note prepareNewNote(Note note);
    // The user chose the weather of note `id`.
    void userChoseWeather(int64_t id);
    // Looks up the weather of `note` when it is watched, dated today and has a place not asked
    // for yet. `apply` runs on `context`'s thread with the entry, if the note is still watched and
    // still has that place.
    void lookUp(const Note &note, QObject *context, std::function<void(const WeatherInfo &)> apply);
    bool isWatched(int64_t id) const { return m_watched.contains(id); }

    WeatherClient &client() { return *m_client; }
    // Forgets every watched note (tests).
    void reset();

Q_SIGNALS:
    // A look-up for note `id` came back with `outcome` (a WeatherAnswer::Outcome), whether or
    // not its weather was taken.
    void answered(qint64 id, int outcome);

private:
    NoteHive &m_hive;
    WeatherClient *m_client;
    QSet<int64_t> m_watched;
    QHash<int64_t, QString> m_place; // the place last asked for, per watched note
};
