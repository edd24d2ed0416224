/*
 * Decides, for each new note, whether the weather service may fill in its weather. prepareNewNote
 * gives an empty place the default and starts watching the note. lookUp records the place before
 * it sends a request, so a repeated call with the same place asks nothing more. userChoseWeather
 * drops both the watch and the recorded place, so any answer still on its way fails the check in
 * lookUp's callback.
 */
#include "editor/NoteWeatherFill.h"

#include "app/AppContext.h"
#include "base/Errors.h"
#include "prefs/NoteHive.h"
#include "weather/WeatherClient.h"
#include "weather/WeatherSettings.h"

#include <QDateTime>
#include <QDebug>
#include <QPointer>

NoteWeatherFill::NoteWeatherFill(NoteHive &hive, QNetworkAccessManager &network, QObject *parent)
    : QObject(parent), m_hive(hive), m_client(new WeatherClient(network, this))
{
}

void NoteWeatherFill::reset()
{
    m_watched.clear();
    m_place.clear();
}

Note NoteWeatherFill::prepareNewNote(Note note)
{
    if (note.location.trimmed().isEmpty()) {
        try {
            note.location = WeatherSettings::defaultPlace(m_hive);
        } catch (const std::exception &e) {
            // Boxes not open: the note is made without a place.
            qInfo().noquote() << "default place unavailable: " << errorMessage(e);
        }
    }
    m_watched.insert(note.id);
    return note;
}

void NoteWeatherFill::userChoseWeather(int64_t id)
{
    m_watched.remove(id);
    m_place.remove(id);
}

void NoteWeatherFill::lookUp(const Note &note, QObject *context, std::function<void(const WeatherInfo &)> apply)
{
    const QString place = note.location.trimmed();
    if (!m_watched.contains(note.id) || place.isEmpty() || m_place.value(note.id) == place)
        return;
    // The service knows the weather of now: a note moved to another day keeps its own.
    if (QDateTime::fromMSecsSinceEpoch(note.time).date() != QDate::currentDate())
        return;
    m_place.insert(note.id, place);
    const int64_t id = note.id;
    QPointer<QObject> guard(context);
    m_client->fetch(place).then(this, [this, id, place, guard, apply = std::move(apply)](const WeatherAnswer &answer) {
        // The answer is applied only if the note is still watched with the same place and the
        // context object still exists; answered is emitted in every case.
        if (answer.outcome == WeatherAnswer::Filled && guard && m_watched.contains(id) && m_place.value(id) == place)
            apply(answer.weather);
        Q_EMIT answered(id, answer.outcome);
    });
}
