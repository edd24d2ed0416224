/*
 * Runs the encryption card. Its buttons and check box change the archive key and passphrase check
 * held in NoteHive, and showState() redraws the card from those two values after each change.
 * Setting a passphrase and turning asking off both go through deriveFromAsked, which asks for the
 * passphrase and derives a key on the thread pool. The result comes back to the UI thread, and
 * m_deriving disables the controls while the work runs. storeKey() keeps one of the two values
 * according to the check box, so the box must already hold the wanted choice when storeKey runs.
 */
#include "cloud/CloudEncryptionItemWidget.h"

#include "base/Secret.h"
#include "cloud/PassphraseDialog.h"
#include "controls/ConfirmDialogUtil.h"
#include "controls/MessageBar.h"
#include "crypto/ArchiveCipher.h"
#include "prefs/NoteHive.h"
#include "theme/Theme.h"

#include <QCheckBox>
#include <QFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtConcurrent/QtConcurrentRun>

CloudEncryptionItemWidget::CloudEncryptionItemWidget(const CloudInfo &info, NoteHive &hive, QWidget *parent)
    : CloudCardWidget(info, parent), m_hive(hive)
{
    m_set = new QPushButton(this);
    m_set->setObjectName(QStringLiteral("encryptionSet"));
    m_off = new QPushButton(QStringLiteral("关闭加密"), this);
    m_off->setObjectName(QStringLiteral("encryptionOff"));
    for (QPushButton *b : {m_set, m_off}) {
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(36);
    }
    m_set->setStyleSheet(Theme::qss(QStringLiteral("QPushButton { background: @accent; color: @onAccent; border: none;"
                                                   " border-radius: 6px; padding: 6px 16px; font-size: 14px; }")));
    m_off->setStyleSheet(
        Theme::qss(QStringLiteral("QPushButton { background: @accentTint; color: @accent; border: none;"
                                  " border-radius: 6px; padding: 6px 16px; font-size: 14px; }")));
    m_ask = new QCheckBox(QStringLiteral("每次询问加密密码（不保存在这台电脑上）"), this);
    m_ask->setObjectName(QStringLiteral("encryptionAsk"));
    // The box starts ticked when a passphrase check is stored, which is the asking mode.
    m_ask->setChecked(m_hive.getArchiveCheck().has_value());
    actionLayout()->addWidget(m_ask);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addWidget(m_set, 1);
    buttons->addWidget(m_off, 1);
    actionLayout()->addLayout(buttons);
    // Comes after the actions so the status line and bar sit below them, and before showState(),
    // which uses statusLabel().
    addProgressRow();
    connect(m_set, &QPushButton::clicked, this, &CloudEncryptionItemWidget::setPassphrase);
    connect(m_off, &QPushButton::clicked, this, &CloudEncryptionItemWidget::turnOff);
    // Clicked, not toggled: the card sets the box itself when a switch does not happen.
    connect(m_ask, &QCheckBox::clicked, this, &CloudEncryptionItemWidget::switchAsking);
    showState();
}

QString CloudEncryptionItemWidget::stateText() const
{
    // Encryption counts as on when either a stored key or a passphrase check exists.
    return m_hive.getArchiveKey() || m_hive.getArchiveCheck() ? QStringLiteral("备份已加密")
                                                              : QStringLiteral("备份未加密");
}

void CloudEncryptionItemWidget::showState()
{
    const bool asked = m_hive.getArchiveCheck().has_value();
    const bool on = asked || m_hive.getArchiveKey().has_value();
    // While encryption is off, the box is left as the user clicked it, so the choice is ready when
    // a passphrase is first set.
    if (on)
        m_ask->setChecked(asked);
    m_ask->setEnabled(!m_deriving);
    m_set->setText(on ? QStringLiteral("更改加密密码") : QStringLiteral("设置加密密码"));
    m_off->setVisible(on);
    m_set->setEnabled(!m_deriving);
    m_off->setEnabled(!m_deriving);
    // When idle, showProgress hides the status line; the next two lines show it again with the
    // state text, so the line stays visible and only the bar comes and goes.
    showProgress(m_deriving, QStringLiteral("正在生成密钥…"));
    statusLabel()->setText(m_deriving ? QStringLiteral("正在生成密钥…") : stateText());
    statusLabel()->setVisible(true);
}

void CloudEncryptionItemWidget::deriveFromAsked(PassphraseDialog::Purpose purpose, Derive derive, Done done)
{
    QPointer<CloudEncryptionItemWidget> self(this);
    PassphraseDialog::ask(this, purpose, [self, derive, done](std::optional<QString> typed) {
        // A closed dialog, or a card destroyed before the answer, ends here with nothing changed.
        if (!self || !typed)
            return;
        const Secret passphrase(*typed);
        Secret::wipe(*typed);
        // Set before the work starts so showState disables the buttons and box; both the success
        // path and the failure path clear it again.
        self->m_deriving = true;
        self->showState();
        // Argon2id's work runs on the pool; the key comes back to the UI thread to be stored.
        QtConcurrent::run([derive, passphrase] { return derive(passphrase); })
            .then(self,
                  [self, done](const std::optional<CipherKey> &key) {
                      self->m_deriving = false;
                      // `done` runs before showState so the redraw sees the key it stored.
                      done(key);
                      self->showState();
                  })
            .onFailed(self, [self](const std::exception &e) {
                self->m_deriving = false;
                self->showState();
                MessageBar::show(self, QStringLiteral("没能启用加密：") + userText(e));
            });
    });
}

void CloudEncryptionItemWidget::setPassphrase()
{
    deriveFromAsked(
        PassphraseDialog::Purpose::Set,
        [](const Secret &passphrase) { return std::optional<CipherKey>(CipherKey::create(passphrase)); },
        [this](const std::optional<CipherKey> &key) {
            storeKey(*key);
            MessageBar::show(this, QStringLiteral("之后的备份都会加密"));
            emit keyChanged();
        });
}

void CloudEncryptionItemWidget::turnOff()
{
    QPointer<CloudEncryptionItemWidget> self(this);
    ConfirmDialogUtil::showConfirmDialog(
        this, QStringLiteral("关闭加密"),
        QStringLiteral("之后的备份将不再加密。已有的加密备份仍需原来的加密密码才能恢复。"), [self](bool yes) {
            if (!self || !yes)
                return;
            // Both values are cleared, so stateText reads 备份未加密 afterwards.
            self->m_hive.putArchiveKey(std::nullopt);
            self->m_hive.putArchiveCheck(std::nullopt);
            self->showState();
            MessageBar::show(self, QStringLiteral("备份不再加密"));
            emit self->keyChanged();
        });
}

void CloudEncryptionItemWidget::storeKey(const CipherKey &key)
{
    // Ticked stores only a check made from the key, and unticked stores only the key; in both
    // cases the other value is cleared.
    if (m_ask->isChecked()) {
        m_hive.putArchiveCheck(PassphraseCheck::of(key));
        m_hive.putArchiveKey(std::nullopt);
    } else {
        m_hive.putArchiveKey(key);
        m_hive.putArchiveCheck(std::nullopt);
    }
}

void CloudEncryptionItemWidget::switchAsking(bool ask)
{
    const std::optional<CipherKey> key = m_hive.getArchiveKey();
    const std::optional<PassphraseCheck> check = m_hive.getArchiveCheck();
    if (!key && !check)
        return; // off: the choice waits for the passphrase to be set
    // Ticked while a key is stored: the box is already ticked, so storeKey turns the key into a
    // check without asking for the passphrase.
    if (ask && key) {
        storeKey(*key);
        showState();
        MessageBar::show(this, QStringLiteral("加密密码不再保存在这台电脑上，备份和恢复时会询问"));
        emit keyChanged();
        return;
    }
    // There is nothing to do when ticked with a check already stored, or unticked with a key
    // already stored.
    if (ask || !check)
        return;
    // Kept sealed again: the passphrase gives the key, checked off the UI thread.
    m_ask->setChecked(true);
    deriveFromAsked(
        PassphraseDialog::Purpose::Keep,
        [check = *check](const Secret &passphrase) { return check.keyFor(passphrase); },
        [this](const std::optional<CipherKey> &found) {
            if (!found) {
                MessageBar::show(this, QStringLiteral("加密密码不正确"));
                return;
            }
            // Unticked before storeKey, which reads the box, so the found key is stored and the
            // check is cleared.
            m_ask->setChecked(false);
            storeKey(*found);
            MessageBar::show(this, QStringLiteral("加密密码已密封保存在这台电脑上"));
            emit keyChanged();
        });
}
