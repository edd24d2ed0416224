#pragma once

#include "cloud/CloudCardWidget.h"
#include "cloud/PassphraseDialog.h"

#include "crypto/ArchiveCipher.h"

#include <functional>
#include <optional>

class NoteHive;
class QCheckBox;
class QPushButton;

// The card "加密备份": whether backups are encrypted, and the passphrase set, changed or turned off.
// The key is derived off the UI thread (Argon2id takes about a second) and either kept sealed in the
// boxes, or, when the user chooses "每次询问加密密码", not kept at all: only a check of the passphrase
// is stored and every backup and restore asks for it.
class CloudEncryptionItemWidget final : public CloudCardWidget
{
    Q_OBJECT
public:
    CloudEncryptionItemWidget(const CloudInfo &info, NoteHive &hive, QWidget *parent = nullptr);

    // "备份已加密" or "备份未加密".
    QString stateText() const;
    QCheckBox *askBox() const { return m_ask; }

signals:
    // The stored key changed (set, changed or turned off) and is in the boxes.
    void keyChanged();

private:
    void setPassphrase();
    void turnOff();
    void showState();
    // The user changed "每次询问加密密码" while encryption is on: the stored key becomes a check of
    // the passphrase, or the passphrase asked for becomes the stored key again.
    void switchAsking(bool ask);
    void storeKey(const CipherKey &key);
    // Asks for the passphrase (`purpose`), runs `derive` on it on the pool and hands its key (nothing
    // when it gave none) to `done` on the UI thread, showing the card busy meanwhile.
    using Derive = std::function<std::optional<CipherKey>(const Secret &)>;
    using Done = std::function<void(const std::optional<CipherKey> &)>;
    void deriveFromAsked(PassphraseDialog::Purpose purpose, Derive derive, Done done);

    NoteHive &m_hive;
    QPushButton *m_set;
    QPushButton *m_off;
    QCheckBox *m_ask;
    bool m_deriving = false;
};
