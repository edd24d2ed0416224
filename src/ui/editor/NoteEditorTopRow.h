#pragma once

#include "model/Emoji.h"
#include "model/Note.h"
#include "model/Weather.h"

#include <QDateTime>
#include <QFuture>
#include <QStringList>
#include <QWidget>

class QDialog;
class QLabel;
class QToolButton;

// The row over the note's title: the preview switch, the weather, the mood, the more menu
// ("修改时间") and the note's date. It opens the attribute dialogs (the place's as well, asked
// for from the place row under the text) and tells each answer; it stores nothing itself.
class NoteEditorTopRow final : public QWidget
{
    Q_OBJECT
public:
    explicit NoteEditorTopRow(QWidget *parent = nullptr);

    // Shows the note's weather, mood and date.
    void showNote(const Note &note);
    // The switch offers the way back to writing while the preview is shown.
    void setPreviewShown(bool preview);
    // A note that cannot be written opens no dialog.
    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }

    // Each dialog answers once through the signals below (none when dismissed); null while not editable.
    QDialog *openWeatherDialog();
    QDialog *openEmojiDialog();
    // `recent`: the places to offer, when they arrive.
    QDialog *openAddressDialog(const QString &location, QFuture<QStringList> recent = {});
    QDialog *openCalendarDialog();

Q_SIGNALS:
    void modeClicked();
    void weatherChosen(const WeatherInfo &weather);
    void moodChosen(const EmojiInfo &mood);
    void placeChosen(const QString &location);
    // A local moment.
    void timeChosen(const QDateTime &when);

private:
    bool m_editable = true;
    QToolButton *m_modeButton;
    QToolButton *m_weatherButton;
    QToolButton *m_moodButton;
    QToolButton *m_moreButton;
    QLabel *m_dateLabel;
    int64_t m_time = 0; // of the note shown
};
