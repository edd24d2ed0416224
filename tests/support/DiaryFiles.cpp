/*
 * Turns a diary's files and rows into plain values: tree maps each relative file path to its
 * bytes, entries lists every path, and rows turns records into JSON. Snapshots taken before and
 * after a job can then be compared with plain equality.
 */
#include "DiaryFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace DiaryFiles {

void writeFile(const QString &path, const QByteArray &data, const QDateTime &mtime)
{
    // Creates the parent folder first, so a fresh nested path can be written; on failure QVERIFY
    // returns from this function.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(data), data.size());
    // A default, invalid time leaves whatever modification time the write produced.
    if (mtime.isValid())
        f.setFileTime(mtime, QFileDevice::FileModificationTime);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QMap<QString, QByteArray> tree(const QString &dir)
{
    QMap<QString, QByteArray> out;
    // The QMap keeps keys sorted by relative path, so two trees compare regardless of the order
    // the iterator visits files.
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        // An unreadable file still gets an entry, holding empty bytes.
        f.open(QIODevice::ReadOnly);
        out.insert(QDir(dir).relativeFilePath(path), f.readAll());
    }
    return out;
}

QStringList entries(const QString &dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(QDir(dir).relativeFilePath(it.next()));
    // Sorted because the iterator's order depends on the file system.
    out.sort();
    return out;
}

QList<Json> rows(const QList<Note> &notes)
{
    QList<Json> out;
    for (const Note &n : notes)
        out.append(n.toJson());
    return out;
}

QList<Json> rows(const QList<Category> &categories)
{
    QList<Json> out;
    for (const Category &c : categories)
        out.append(c.toJson());
    return out;
}

} // namespace DiaryFiles
