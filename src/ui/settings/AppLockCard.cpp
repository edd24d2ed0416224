/*
 * Shows and edits the app lock kept in the hive: a state row with an idle-timeout choice, and a
 * password form opened for setting or removing. open() picks the action and clears the form,
 * confirm() validates, moves the passwords into Secret holders and runs the check and hash on a
 * worker thread, and the continuation stores the result and emits lockChanged. showState() derives
 * every visibility and label from the stored hash, m_action and m_working, and is called after
 * each change to them.
 */
#include "settings/AppLockCard.h"

#include "base/Secret.h"
#include "crypto/AppLock.h"
#include "prefs/NoteHive.h"
#include "theme/Theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Idle timeout choices in minutes; 0 is the entry labelled as locking only at start-up.
const QList<int> kIdleMinutes{1, 5, 15, 30, 0};

QLineEdit *passwordField(const QString &placeholder, const QString &name, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(placeholder);
    return field;
}

} // namespace

AppLockCard::AppLockCard(NoteHive &hive, QWidget *parent) : QWidget(parent), m_hive(hive)
{
    setObjectName(QStringLiteral("AppLockCard"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(Theme::qss(QStringLiteral("#AppLockCard { background: @card; border-radius: 8px; }")));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    auto *title = new QLabel(QStringLiteral("应用锁"), this);
    title->setStyleSheet(Theme::qss(QStringLiteral("color: @text; font-size: %1px;").arg(Theme::fontSubtitle)));
    column->addWidget(title);
    auto *hint = new QLabel(QStringLiteral("打开窗口时和离开一段时间后要输入密码才能看到日记。应用锁只保护这个窗口："
                                           "磁盘上的日记文件不会因此加密。"),
                            this);
    hint->setWordWrap(true);
    hint->setStyleSheet(Theme::qss(QStringLiteral("color: @secondaryText; font-size: %1px;").arg(Theme::fontSmall)));
    column->addWidget(hint);

    auto *row = new QHBoxLayout;
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("appLockState"));
    m_set = new QPushButton(this);
    m_set->setObjectName(QStringLiteral("appLockSet"));
    m_remove = new QPushButton(QStringLiteral("移除应用锁"), this);
    m_remove->setObjectName(QStringLiteral("appLockRemove"));
    m_idle = new QComboBox(this);
    m_idle->setObjectName(QStringLiteral("appLockIdle"));
    for (int minutes : kIdleMinutes)
        m_idle->addItem(minutes > 0 ? QStringLiteral("离开 %1 分钟后锁定").arg(minutes)
                                    : QStringLiteral("只在启动时锁定"),
                        minutes);
    // indexOf gives -1 when the stored value is not one of the choices, and the clamp turns that
    // into index 0; a stored 10, for example, shows as 1 minute. This runs before the change
    // handler is connected, so the initial selection writes nothing back.
    m_idle->setCurrentIndex(std::max(0, int(kIdleMinutes.indexOf(m_hive.getAppLockIdleMinutes()))));
    row->addWidget(m_state);
    row->addStretch(1);
    row->addWidget(m_idle);
    row->addWidget(m_set);
    row->addWidget(m_remove);
    column->addLayout(row);

    m_form = new QWidget(this);
    auto *form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 4, 0, 0);
    m_current = passwordField(QStringLiteral("当前密码"), QStringLiteral("appLockCurrent"), m_form);
    m_new = passwordField(QStringLiteral("新密码"), QStringLiteral("appLockNew"), m_form);
    m_again = passwordField(QStringLiteral("再输入一次"), QStringLiteral("appLockAgain"), m_form);
    m_problem = new QLabel(m_form);
    m_problem->setObjectName(QStringLiteral("appLockProblem"));
    m_problem->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::palette().danger.name()));
    m_confirm = new QPushButton(QStringLiteral("确定"), m_form);
    m_confirm->setObjectName(QStringLiteral("appLockConfirm"));
    for (QWidget *w : std::initializer_list<QWidget *>{m_current, m_new, m_again, m_problem})
        form->addWidget(w);
    form->addWidget(m_confirm, 0, Qt::AlignRight);
    column->addWidget(m_form);

    connect(m_set, &QPushButton::clicked, this, [this] { open(Action::Set); });
    connect(m_remove, &QPushButton::clicked, this, [this] { open(Action::Remove); });
    connect(m_confirm, &QPushButton::clicked, this, &AppLockCard::confirm);
    // The item data, not the index, is stored, so picking the last entry writes 0.
    connect(m_idle, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_hive.putAppLockIdleMinutes(m_idle->itemData(index).toInt()); });
    showState();
}

void AppLockCard::showState()
{
    // A lock is on exactly when the stored hash is non-empty; removing stores an empty hash.
    const bool locked = !m_hive.getAppLockHash().isEmpty();
    m_state->setText(locked ? QStringLiteral("已开启") : QStringLiteral("未开启"));
    m_set->setText(locked ? QStringLiteral("更改密码") : QStringLiteral("设置应用锁"));
    m_remove->setVisible(locked);
    m_idle->setVisible(locked);
    m_form->setVisible(m_action != Action::None);
    // With a lock set, the current password is asked for both changing and removing; with none,
    // only the new one twice is asked for.
    m_current->setVisible(locked);
    m_new->setVisible(m_action == Action::Set);
    m_again->setVisible(m_action == Action::Set);
    // Confirm stays disabled while a check is running, backing up the m_working guard in
    // confirm().
    m_confirm->setEnabled(!m_working);
}

void AppLockCard::open(Action action)
{
    m_action = action;
    for (QLineEdit *field : {m_current, m_new, m_again})
        field->clear();
    m_problem->clear();
    showState();
    (m_current->isVisible() ? m_current : m_new)->setFocus();
}

void AppLockCard::confirm()
{
    // Ignores presses during a running check and presses with no open action.
    if (m_working || m_action == Action::None)
        return;
    if (m_action == Action::Set) {
        // Length is counted in UTF-16 code units, so fewer than 4 is rejected before any
        // comparison or hashing.
        if (m_new->text().size() < minimumLength) {
            m_problem->setText(QStringLiteral("密码至少需要 %1 个字符").arg(minimumLength));
            return;
        }
        if (m_new->text() != m_again->text()) {
            m_problem->setText(QStringLiteral("两次输入的密码不一致"));
            return;
        }
    }
    const QString stored = m_hive.getAppLockHash();
    QString currentText = m_current->text();
    QString newText = m_action == Action::Set ? m_new->text() : QString();
    // The passwords are copied into Secret holders and the plain copies are passed to
    // Secret::wipe; the fields are cleared before the worker starts.
    const Secret current(currentText);
    const Secret fresh(newText);
    Secret::wipe(currentText);
    Secret::wipe(newText);
    for (QLineEdit *field : {m_current, m_new, m_again})
        field->clear();
    // The action is captured now because m_action can change before the continuation runs.
    const bool removing = m_action == Action::Remove;
    m_working = true;
    showState();
    // The continuation checks this pointer before touching any member.
    QPointer<AppLockCard> self(this);
    // Checks the old password (when there is a lock) and hashes the new one, off the UI thread.
    QtConcurrent::run([stored, current, fresh, removing]() -> std::optional<QString> {
        // With no stored hash, whatever the current field held is not checked, since setting a
        // first lock needs no old password.
        if (!stored.isEmpty() && !AppLock::matches(stored, current))
            return std::nullopt;
        // Removing yields an empty string, which is stored as the hash and read by showState as no
        // lock.
        return removing ? QString() : AppLock::hashOf(fresh);
    }).then(this, [self, removing](const std::optional<QString> &hash) {
        if (!self)
            return;
        self->m_working = false;
        // An empty result means the current password did not match; m_action is kept so the form
        // stays open for another try.
        if (!hash) {
            self->m_problem->setText(QStringLiteral("当前密码不正确"));
            self->showState();
            return;
        }
        self->m_hive.putAppLockHash(*hash);
        self->m_action = Action::None;
        self->m_problem->clear();
        self->showState();
        // Overrides the text showState just set, so a removal reads as removed rather than off.
        self->m_state->setText(removing ? QStringLiteral("已移除") : QStringLiteral("已开启"));
        emit self->lockChanged();
    });
}
