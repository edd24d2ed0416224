#pragma once

#include <QDateTime>
#include <QFuture>
#include <QString>

class DiaryTables;

// What an archive (or a bare data.json) holds and what the diary holds now, told in one sentence
// before a restore replaces the one by the other. The archive is read without restoring it: the
// dump is streamed out of it under the restore's size limits, holding one row at a time.
struct ArchiveSummary
{
    struct Counts
    {
        qint64 notes = 0;      // live notes
        qint64 trash = 0;      // notes in the trash
        qint64 categories = 0; // categories
        qint64 pictures = 0;   // files in the pictures folder
    };

    QDateTime date;           // when the archive was made (local time); invalid when unknown
    Counts counts;            // what the archive holds
    bool withPictures = true; // false for a bare data.json, whose restore keeps the pictures
    bool encrypted = false;   // an encrypted archive not opened yet: its counts are unknown

    // Reads `path` (a .zip archive or a .json dump). Throws BackupError as a restore of it would.
    static ArchiveSummary read(const QString &path);
    // The counts of the diary `tables` hold and of the pictures under `assetPath`. Waits for the
    // database worker: never call it on the UI thread.
    static Counts current(DiaryTables tables, const QString &assetPath);
    // "备份（DATE）含 N 篇日记、回收站 N 篇、N 个分类、N 张图片；将替换当前的 …。", or for an
    // encrypted archive "加密的备份（DATE）；将替换当前的 …。"
    static QString sentence(const ArchiveSummary &archive, const Counts &now);
    // read(), current() and sentence() for `path`, on the file pool.
    static QFuture<QString> describe(DiaryTables tables, const QString &path, const QString &assetPath);
};
