#pragma once

#include "model/Category.h"
#include "model/Json.h"
#include "model/Note.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

// Files and rows of a diary as plain values, for comparing a diary before and after a job.
namespace DiaryFiles {

// Writes `data` to `path`, creating missing folders; sets the modification time when given.
void writeFile(const QString &path, const QByteArray &data, const QDateTime &mtime = {});
// The bytes of the file at `path`; empty when it cannot be read.
QByteArray readFile(const QString &path);
// Relative path → content of every file under `dir` (hidden files included).
QMap<QString, QByteArray> tree(const QString &dir);
// Every file and folder under `dir`, relative, sorted.
QStringList entries(const QString &dir);
// The JSON map of each record.
QList<Json> rows(const QList<Note> &notes);
QList<Json> rows(const QList<Category> &categories);

} // namespace DiaryFiles
