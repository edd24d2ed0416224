#pragma once

#include "backup/BaseInterceptor.h"
#include "backup/DataDump.h"
#include "store/DiaryTables.h"

#include <functional>

// Replaces both tables and the assets folder from an archive (its pictures unpacked, its dump read
// from the archive itself), or only the tables from a bare dump. The dump's rows are parsed on the
// file pool and inserted by the database worker inside one transaction, which commits only once the
// whole dump (and the archive entry's CRC-32) has been checked; the pictures follow only once it has
// committed (AssetSwap), so even a crash leaves either the old diary or the restored one.
class RestoreInterceptor final : public BaseInterceptor
{
public:
    enum class Source {
        UnpackedArchive, // the entry backup/data.json of localPath, and unzipPath/backup/files
        BareDump,        // localPath is a data.json; the pictures stay untouched
    };

    RestoreInterceptor(Source source, DiaryTables tables) : m_source(source), m_tables(tables) {}

    InterceptorResp process(const AssetItem &item, const Progress &progress) override;
    QString name() const override { return QStringLiteral("RestoreInterceptor"); }
    JobActivity activity() const override { return JobActivity::Restore; }
    int weight() const override { return 3; }

    // Reads and checks the dump at `dumpPath`, then replaces the tables it holds (and, when
    // `filesPath` is not empty, the assets folder at `assetPath` by it).
    // Fails with BackupError (Busy) while another process restores the same diary. Waits for the
    // database worker and the file pool: call it on a thread of the file pool, never the UI thread.
    static void restore(DiaryTables tables, const QString &dumpPath, const QString &filesPath, const QString &assetPath,
                        const Progress &progress = {});
    // The same with the dump read straight out of the archive at `archivePath`, inflated as it
    // is parsed; its CRC-32 is checked before the tables commit.
    static void restoreArchive(DiaryTables tables, const QString &archivePath, const QString &filesPath,
                               const QString &assetPath, const Progress &progress = {});
    // The archive entry that holds the dump; the unzip stage leaves it in the archive.
    static QString dumpEntry() { return QStringLiteral("backup/data.json"); }

    // Finishes or undoes a restore that a crash interrupted, for the diary AppPath names. Runs
    // before the database is opened and before anything reads pictures; does nothing while
    // another process is restoring. Throws BackupError or DatabaseError when it cannot decide.
    static void recoverAtStartup();

private:
    // Hands every row of a dump to the sink it is given.
    using DumpSource = std::function<void(const DataDump::Sink &)>;
    static void replace(DiaryTables tables, const DumpSource &dump, const QString &filesPath, const QString &assetPath,
                        const Progress &progress);

    Source m_source;
    DiaryTables m_tables;
};
