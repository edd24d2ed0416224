#pragma once

#include "cloud/CloudCardWidget.h"

#include <QString>

#include <optional>

class LocalManager;
class QPushButton;

// The "本地备份" card: "备份" writes an archive into a folder the user picks, "恢复" imports an
// archive or a data.json the user picks once the user has confirmed that it replaces the diary.
// While one runs, a progress bar shows how far it has come.
class CloudLocalItemWidget final : public CloudCardWidget
{
    Q_OBJECT
public:
    // `manager` does the work and reports the outcome; it must outlive the card.
    CloudLocalItemWidget(const CloudInfo &info, LocalManager *manager, QWidget *parent = nullptr);

    void doBackup();
    void pickFile();

    // Test seams: the answer the next folder / file dialog gives instead of opening
    // (an empty text is a cancelled dialog).
    static void setNextFolder(std::optional<QString> folder);
    static void setNextFile(std::optional<QString> file);

    QPushButton *backupButton() const { return m_backup; }
    QPushButton *restoreButton() const { return m_restore; }

private:
    void setRunning(bool running);

    LocalManager *m_manager;
    QPushButton *m_backup;
    QPushButton *m_restore;
    QString m_runningText;
};
