#pragma once

#include <QString>

// Every folder and file the application keeps outside its database and preference boxes.
// Folder paths end with a separator so callers append a name directly.
class AppPath final
{
public:
    // Puts documents, database and temporary folders under one root (DIR/documents,
    // DIR/databases, DIR/tmp); an empty root restores the platform's folders.
    static void setDataRoot(const QString &root);
    static QString dataRoot();

    static QString getDocumentDir(); // no trailing separator
    static QString getTempDir();     // no trailing separator; the work root, private to the user
    static QString getDatabaseDir(); // no trailing separator
    static QString getAssetsDir();   // documents/assets/, not created
    static QString getImageDir();    // documents/assets/image/, created
    // The work folders below are created mode 0700 (the temp folder too) and refused with a
    // FileError when a symbolic link or another user's folder stands in their place.
    static QString getRestoreDir();     // temp/restore/, created
    static QString getUnzipDir();       // temp/unzip/, created
    static QString getBackupDir();      // temp/backup/, created
    static QString getBackupJsonPath(); // temp/backup/backup/data.json, created empty, mode 0600
    static QString getBackupAssetDir(); // temp/backup/backup/files/, created
    static QString getImportDir();      // temp/import/, created: pictures of an import waiting for its commit
    // "yyyy-MM-dd-HH-mm-backup.zip" of the current local time.
    static QString getBackupZipName();

    // Resolves "assets:///…" against the assets folder; other paths come back unchanged.
    static QString resolveAssetPath(const QString &path);

private:
    static QString getBackupDirSub();
    static QString getWorkRoot();
    static QString ensureWorkDir(const QString &parent, const QString &name);
    static QString ensureDir(const QString &path, bool withParents);
};
