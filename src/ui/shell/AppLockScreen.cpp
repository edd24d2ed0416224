/*
 * Shows the lock screen and checks a typed password against the app lock hash from NoteHive.
 * tryUnlock moves the typed text into a Secret, clears the field, and runs AppLock::matches on the
 * Qt thread pool. It then handles the answer back on this widget's thread. While a check runs,
 * m_checking and the disabled button stop a second check from starting. A match emits unlocked; a
 * miss shows the problem text and puts focus back in the field.
 */
#include "shell/AppLockScreen.h"

#include "base/Secret.h"
#include "crypto/AppLock.h"
#include "prefs/NoteHive.h"
#include "theme/Theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

AppLockScreen::AppLockScreen(NoteHive &hive, QWidget *parent) : QWidget(parent), m_hive(hive)
{
    setObjectName(QStringLiteral("AppLockScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(Theme::qss(QStringLiteral("#AppLockScreen { background: @pageBackground; }")));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(2);
    auto *title = new QLabel(QStringLiteral("Orvalen 已锁定"), this);
    QFont f = title->font();
    f.setPixelSize(24);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    layout->addSpacing(24);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("appLockPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(QStringLiteral("应用锁密码"));
    m_password->setFixedWidth(280);
    m_password->setMinimumHeight(36);
    layout->addWidget(m_password, 0, Qt::AlignHCenter);
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("appLockProblem"));
    m_problem->setAlignment(Qt::AlignCenter);
    m_problem->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::palette().danger.name()));
    layout->addWidget(m_problem);
    m_unlock = new QPushButton(QStringLiteral("解锁"), this);
    m_unlock->setObjectName(QStringLiteral("appLockUnlock"));
    m_unlock->setFixedWidth(280);
    m_unlock->setMinimumHeight(36);
    m_unlock->setDefault(true);
    layout->addWidget(m_unlock, 0, Qt::AlignHCenter);
    layout->addStretch(3);
    connect(m_unlock, &QPushButton::clicked, this, &AppLockScreen::tryUnlock);
    connect(m_password, &QLineEdit::returnPressed, this, &AppLockScreen::tryUnlock);
}

void AppLockScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Focus goes to the password field every time the screen is shown, so the user can type at
    // once.
    m_password->setFocus();
}

void AppLockScreen::tryUnlock()
{
    // Enter or a click while a check is still running is ignored.
    if (m_checking)
        return;
    QString typed = m_password->text();
    // The text goes into the Secret and the field is cleared before the check starts; Secret::wipe
    // is then applied to the local QString copy.
    m_password->clear();
    const Secret password(typed);
    Secret::wipe(typed);
    m_checking = true;
    m_unlock->setEnabled(false);
    m_problem->clear();
    // The hash is read on the UI thread and captured by value along with the Secret, so the worker
    // lambda never touches NoteHive.
    const QString hash = m_hive.getAppLockHash();
    // The QPointer lets the continuation return early if the screen has been destroyed by the time
    // the check ends.
    QPointer<AppLockScreen> self(this);
    QtConcurrent::run([hash, password] { return AppLock::matches(hash, password); }).then(this, [self](bool right) {
        if (!self)
            return;
        // The button is enabled again before unlocked is emitted, so the screen is usable again if
        // it stays shown.
        self->m_checking = false;
        self->m_unlock->setEnabled(true);
        if (right) {
            emit self->unlocked();
            return;
        }
        self->m_problem->setText(QStringLiteral("密码不正确"));
        self->m_password->setFocus();
    });
}
