#pragma once

#include "model/Json.h"
#include "model/Note.h"

#include <QList>
#include <QString>

// The note table of a dump: its name and its rows.
struct DataNoteWrap
{
    QString name = QStringLiteral("note");
    QList<Note> data;

    Json toJson() const;
};
