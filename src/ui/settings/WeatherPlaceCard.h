#pragma once

#include <QWidget>

class NoteHive;

class QLabel;
class QLineEdit;
class QPushButton;

// The settings card of the weather look-up: the default place that new notes take (and whose
// weather is filled in), stored in the "setting" box, and whether a weather service is set up.
class WeatherPlaceCard final : public QWidget
{
    Q_OBJECT
public:
    explicit WeatherPlaceCard(NoteHive &hive, QWidget *parent = nullptr);

    QLineEdit *placeField() const { return m_field; }
    QPushButton *saveButton() const { return m_save; }
    QLabel *statusLabel() const { return m_status; }

    // Stores the field's text as the default place (an empty text removes it).
    void save();

private:
    NoteHive &m_hive;
    QLineEdit *m_field;
    QPushButton *m_save;
    QLabel *m_status;
};
