#pragma once

#include <QWidget>

class NoteHive;
class QLabel;
class QLineEdit;
class QPushButton;

// What the window shows while the app lock holds: the name, a password field and "解锁", over the
// whole window; nothing of the diary is shown behind it (the window hides its pages). The password is
// checked off the UI thread; a wrong one says "密码不正确".
class AppLockScreen final : public QWidget
{
    Q_OBJECT
public:
    AppLockScreen(NoteHive &hive, QWidget *parent = nullptr);

    QLineEdit *passwordField() const { return m_password; }
    QPushButton *unlockButton() const { return m_unlock; }
    QLabel *problemLabel() const { return m_problem; }

signals:
    void unlocked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void tryUnlock();

    NoteHive &m_hive;
    QLineEdit *m_password;
    QPushButton *m_unlock;
    QLabel *m_problem;
    bool m_checking = false;
};
