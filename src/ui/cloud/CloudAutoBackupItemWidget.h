#pragma once

#include "cloud/CloudCardWidget.h"

#include <QString>

#include <optional>

class AutoBackup;
class NoteHive;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

// The card "自动备份": how often (关闭 / 每天 / 每周), into which local folder and/or to the WebDAV
// account (offered only when an account is set), and how the last automatic backup went. A change
// is stored at once and a backup that is due then runs; failures reach the window's message bar
// through AutoBackup::failed, the card shows the last outcome.
class CloudAutoBackupItemWidget final : public CloudCardWidget
{
    Q_OBJECT
public:
    CloudAutoBackupItemWidget(const CloudInfo &info, AutoBackup &autoBackup, NoteHive &hive, QWidget *parent = nullptr);

    QComboBox *periodBox() const { return m_period; }
    QPushButton *folderButton() const { return m_folder; }
    QPushButton *clearFolderButton() const { return m_clearFolder; }
    QCheckBox *webdavBox() const { return m_webdav; }
    QLabel *lastLabel() const { return m_last; }

    // Test seam: the answer of the next folder dialog instead of opening it (empty: cancelled).
    static void setNextFolder(std::optional<QString> folder);

protected:
    // The WebDAV account may have been set on its card meanwhile.
    void showEvent(QShowEvent *event) override;

private:
    void chooseFolder();
    void store();
    void showSettings();
    void showLast();

    AutoBackup &m_autoBackup;
    NoteHive &m_hive;
    QComboBox *m_period;
    QPushButton *m_folder;
    QPushButton *m_clearFolder;
    QCheckBox *m_webdav;
    QLabel *m_last;
    bool m_showing = false;
};
