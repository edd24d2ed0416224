#pragma once

#include <QString>

// Replaces the assets folder by a restored one without losing the current pictures first:
// the new pictures are staged beside the assets folder (same volume), the old folder is renamed
// aside, the staged one renamed in, and the old one deleted only once everything has succeeded.
class AssetSwap final
{
public:
    explicit AssetSwap(const QString &assetPath);
    // Removes staged pictures that were never swapped in.
    ~AssetSwap();
    Q_DISABLE_COPY_MOVE(AssetSwap)

    // Moves `source` (or, across volumes, copies it) into the staging folder. A missing source
    // stages "no pictures": the swap then leaves no assets folder. Finishes an interrupted
    // earlier swap first. Throws BackupError; the live assets are untouched either way.
    void stage(const QString &source);
    // Puts the staged pictures in place; the old ones are kept aside. Throws BackupError with
    // the assets folder as it was.
    void swapIn();
    // Undoes swapIn(): the old pictures are back in place.
    void rollback();
    // Deletes the old pictures kept aside.
    void finish();

    QString incomingPath() const { return m_incoming; }
    QString oldPath() const { return m_old; }

private:
    QString m_assets;
    QString m_incoming;
    QString m_old;
    bool m_hasNew = false;
    bool m_swapped = false;
};
