#pragma once

#include <QWidget>

class NoteHive;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The settings page's "应用锁" card: sets, changes and removes the app lock's password (the old one is
// asked first), and chooses after how long away the window locks again. It says plainly that the
// lock guards the window, not the files on disk. Passwords are hashed and checked off the UI thread.
class AppLockCard final : public QWidget
{
    Q_OBJECT
public:
    explicit AppLockCard(NoteHive &hive, QWidget *parent = nullptr);

    QPushButton *setButton() const { return m_set; }
    QPushButton *removeButton() const { return m_remove; }
    QComboBox *idleChoice() const { return m_idle; }
    // The card's form: the current password (shown when a lock is set), the new one twice.
    QLineEdit *currentField() const { return m_current; }
    QLineEdit *newField() const { return m_new; }
    QLineEdit *againField() const { return m_again; }
    QPushButton *confirmButton() const { return m_confirm; }
    QLabel *problemLabel() const { return m_problem; }

    static constexpr int minimumLength = 4;

signals:
    // The lock was set, changed or removed, and is stored.
    void lockChanged();

private:
    enum class Action { None, Set, Remove };
    void open(Action action);
    void confirm();
    void showState();

    NoteHive &m_hive;
    QLabel *m_state;
    QPushButton *m_set;
    QPushButton *m_remove;
    QComboBox *m_idle;
    QWidget *m_form;
    QLineEdit *m_current;
    QLineEdit *m_new;
    QLineEdit *m_again;
    QPushButton *m_confirm;
    QLabel *m_problem;
    Action m_action = Action::None;
    bool m_working = false;
};
