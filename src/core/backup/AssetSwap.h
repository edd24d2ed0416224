#pragma once

#include <QString>

#include <functional>

class SqliteDb;

// Makes a restore crash-safe as a whole: after a crash at any point the diary is either entirely
// the old one or entirely the restored one, tables and pictures together.
//
// The design rests on one fact that survives a crash: whether the transaction that replaced the
// tables committed. Before that transaction starts, the restored pictures are staged beside the
// assets folder (".assets-incoming", same volume) and a journal file (".restore-journal",
// written atomically and synced) names this restore with a fresh id. The transaction writes the
// same id into the table `restore_state`; the staged pictures are synced before it commits (the
// sync may overlap the writing of the tables). Only after COMMIT is the live assets folder touched:
// it is renamed aside (".assets-old"), the staged folder renamed in, the old one deleted, and the
// journal removed last. So, after a crash:
//   - no journal: nothing of the live diary had changed; staged leftovers are dropped;
//   - a journal whose id the database does not hold: the tables are the old ones and the live
//     assets folder was never touched; the staged pictures are dropped (roll back);
//   - a journal whose id the database holds: the tables are the new ones; the swap is finished
//     from wherever it stopped and the old pictures deleted (roll forward).
// Recovery runs at start-up, before anything reads pictures, and before every restore.
class AssetSwap final
{
public:
    explicit AssetSwap(const QString &assetPath);
    // Drops staged pictures of a restore that did not get as far as its journal.
    ~AssetSwap();
    Q_DISABLE_COPY_MOVE(AssetSwap)

    // Moves `source` (or, across volumes, copies it) into the staging folder. A missing source
    // stages "no pictures": the restore then leaves no assets folder. Throws BackupError; the live
    // assets are untouched either way.
    void stage(const QString &source);
    // Flushes the staged pictures to disk. Must have returned before the transaction that records
    // this restore commits; it may run on another thread meanwhile, as it touches nothing else.
    void syncStaged() const;
    // Writes the journal of this restore and returns the id the transaction must record with
    // markCommitted().
    QString writeJournal();
    // Inside the transaction that replaces the tables: records `restoreId` as committed with it.
    static void markCommitted(SqliteDb &db, const QString &restoreId);
    // The id of the last restore whose transaction committed, or an empty text.
    static QString committedId(SqliteDb &db);
    // After COMMIT: puts the staged pictures in place, deletes the old ones, then the journal.
    void complete();
    // The transaction failed: drops the staged pictures and the journal.
    void abandon();

    enum class Outcome { Nothing, RolledBack, RolledForward };
    // Finishes or undoes an interrupted restore of the assets folder at `assetPath`.
    // `committedId` reads the id of the last committed restore from the database.
    static Outcome recover(const QString &assetPath, const std::function<QString()> &committedId);

    // Test seam: called with the name of each step of a restore as it is passed ("staged",
    // "journal", "tables", "committed", "old-aside", "new-in", "old-removed").
    using StepHook = void (*)(const char *step);
    static void setStepHook(StepHook hook);
    static void step(const char *name);

    QString incomingPath() const { return m_incoming; }
    QString oldPath() const { return m_old; }
    QString journalPath() const { return m_journal; }

private:
    QString m_assets;
    QString m_incoming;
    QString m_old;
    QString m_journal;
    bool m_hasNew = false;
    bool m_journaled = false;
};
