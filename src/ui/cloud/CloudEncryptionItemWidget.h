#pragma once

#include "cloud/CloudCardWidget.h"

#include <functional>
#include <optional>

class NoteHive;
class QPushButton;

// The card "加密备份": whether backups are encrypted, and the passphrase set, changed or turned off.
// The key is derived off the UI thread (Argon2id takes about a second) and kept sealed in the boxes.
class CloudEncryptionItemWidget final : public CloudCardWidget
{
    Q_OBJECT
public:
    CloudEncryptionItemWidget(const CloudInfo &info, NoteHive &hive, QWidget *parent = nullptr);

    // "备份已加密" or "备份未加密".
    QString stateText() const;

signals:
    // The stored key changed (set, changed or turned off) and is in the boxes.
    void keyChanged();

private:
    void setPassphrase();
    void turnOff();
    void showState();

    NoteHive &m_hive;
    QPushButton *m_set;
    QPushButton *m_off;
    bool m_deriving = false;
};
