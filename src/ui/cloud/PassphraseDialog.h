#pragma once

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the encryption passphrase ("加密密码"). To set one it asks twice and says first, plainly,
// that a forgotten passphrase loses the encrypted archives; to open an archive it asks once. Opened
// with open(): answers through `done` (nothing when closed any other way). Tests answer through the
// seam instead of opening it.
class PassphraseDialog final : public QDialog
{
    Q_OBJECT
public:
    // Set: a new passphrase, typed twice. Open: the passphrase of an archive. OpenAgain: after a wrong
    // one. Seal: the passphrase asked each time, for a backup. Keep: the passphrase, to be kept sealed
    // on this computer from now on.
    enum class Purpose { Set, Open, OpenAgain, Seal, Keep };

    static void ask(QWidget *context, Purpose purpose, std::function<void(std::optional<QString>)> done);
    // What the next ask() yields without a dialog (nullopt: closed); clear with clearNextAnswer().
    static void setNextAnswer(std::optional<QString> passphrase);
    static void clearNextAnswer();

    static constexpr int minimumLength = 8;

private:
    PassphraseDialog(Purpose purpose, QWidget *parent);
    void check();

    Purpose m_purpose;
    QLineEdit *m_first;
    QLineEdit *m_second = nullptr;
    QLabel *m_problem;
    QPushButton *m_ok;
};
