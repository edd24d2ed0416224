/*
 * Builds the passphrase prompt for one of five purposes and hands the answer to a callback instead
 * of returning it. ask() either answers at once from the test seam, or opens a heap-allocated
 * dialog that deletes itself on close. When that dialog finishes it passes the first field's text
 * if accepted, or nullopt otherwise, and then clears the fields. check() runs on the OK button and
 * accepts only when the entry passes the rule for its purpose.
 */
#include "cloud/PassphraseDialog.h"

#include "cloud/CloudDialogUtil.h"
#include "theme/Theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Kept apart from g_nextAnswer because nullopt is itself a valid seam answer (a closed dialog);
// this flag records whether any answer is waiting.
bool g_answerSet = false;
std::optional<QString> g_nextAnswer;

QLineEdit *passwordField(const QString &placeholder, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(placeholder);
    field->setMinimumHeight(34);
    return field;
}

} // namespace

void PassphraseDialog::setNextAnswer(std::optional<QString> passphrase)
{
    g_answerSet = true;
    g_nextAnswer = std::move(passphrase);
}

void PassphraseDialog::clearNextAnswer()
{
    g_answerSet = false;
    g_nextAnswer.reset();
}

void PassphraseDialog::ask(QWidget *context, Purpose purpose, std::function<void(std::optional<QString>)> done)
{
    if (g_answerSet) {
        g_answerSet = false;
        // The flag and the answer are both reset, so the seam answers one ask() only.
        done(std::exchange(g_nextAnswer, std::nullopt));
        return;
    }
    auto *dialog = new PassphraseDialog(purpose, context);
    // open() returns at once, so the dialog manages its own lifetime and deletes itself once
    // closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done](int result) {
        // The text is read for done before the fields are cleared; m_second exists only for
        // Purpose::Set, hence the null check.
        done(result == QDialog::Accepted ? std::optional<QString>(dialog->m_first->text()) : std::nullopt);
        dialog->m_first->clear();
        if (dialog->m_second)
            dialog->m_second->clear();
    });
    dialog->open();
}

PassphraseDialog::PassphraseDialog(Purpose purpose, QWidget *parent) : QDialog(parent), m_purpose(purpose)
{
    setObjectName(QStringLiteral("PassphraseDialog"));
    setWindowTitle(QStringLiteral("加密密码"));
    setModal(true);
    setMinimumWidth(420);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 20);
    layout->setSpacing(12);
    const bool setting = purpose == Purpose::Set;
    layout->addWidget(
        CloudDialogUtil::titleLabel(setting ? QStringLiteral("设置加密密码") : QStringLiteral("加密密码"), this));
    // OpenAgain has no branch of its own and gets the final text.
    QString text;
    if (setting)
        text = QStringLiteral("之后的备份（本地和 WebDAV）都会用这个密码加密，只有输入它才能恢复。"
                              "密码不会以明文保存。\n\n忘记加密密码后，加密的备份将无法恢复，任何人都无法找回。");
    else if (purpose == Purpose::Open)
        text = QStringLiteral("这个备份已加密，请输入加密它时使用的加密密码。");
    else if (purpose == Purpose::Seal)
        text = QStringLiteral("这次备份会用加密密码加密。加密密码没有保存在这台电脑上，请输入它。");
    else if (purpose == Purpose::Keep)
        text = QStringLiteral("请输入加密密码。之后它会密封保存在这台电脑上，备份和恢复时不再询问。");
    else
        text = QStringLiteral("加密密码不正确，请重新输入。");
    auto *explain = new QLabel(text, this);
    explain->setObjectName(QStringLiteral("passphraseExplain"));
    explain->setWordWrap(true);
    layout->addWidget(explain);
    m_first = passwordField(QStringLiteral("加密密码"), this);
    m_first->setObjectName(QStringLiteral("passphraseFirst"));
    layout->addWidget(m_first);
    if (setting) {
        m_second = passwordField(QStringLiteral("再输入一次"), this);
        m_second->setObjectName(QStringLiteral("passphraseSecond"));
        layout->addWidget(m_second);
    }
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("passphraseProblem"));
    m_problem->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::palette().danger.name()));
    layout->addWidget(m_problem);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    m_ok = new QPushButton(setting ? QStringLiteral("启用加密") : QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("passphraseOk"));
    m_ok->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_ok);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ok, &QPushButton::clicked, this, &PassphraseDialog::check);
}

void PassphraseDialog::check()
{
    if (m_purpose == Purpose::Set) {
        // Set demands at least minimumLength (8) characters and two equal entries: "abcd1234"
        // typed twice passes, while "abc1234" has 7 characters and is refused. The other purposes
        // refuse only an empty entry.
        if (m_first->text().size() < minimumLength) {
            m_problem->setText(QStringLiteral("加密密码至少需要 %1 个字符").arg(minimumLength));
            return;
        }
        if (m_first->text() != m_second->text()) {
            m_problem->setText(QStringLiteral("两次输入的加密密码不一致"));
            return;
        }
    } else if (m_first->text().isEmpty()) {
        m_problem->setText(QStringLiteral("请输入加密密码"));
        return;
    }
    // Only this line accepts; until then the problem label keeps showing the last complaint.
    accept();
}
