/*
 * Collects WebDAV login details and, when given a Check, verifies them before accepting.
 * tryLogin() normalizes credentials embedded in the address and refuses empty fields. It then
 * either accepts the typed account directly, or calls the Check and waits. On success it stores
 * the checked WebDavInfo in m_info and accepts; on failure it shows the reason and stays open.
 * m_plainBasicUrl carries a plain-Basic warning from one attempt to the next, so a repeated
 * attempt on the same address is sent with allowPlainBasic true.
 */
#include "cloud/WebDavLoginDialog.h"

#include "backup/WebDavImpl.h"
#include "base/AppConfig.h"
#include "cloud/CloudDialogUtil.h"
#include "controls/DesignElevatedButton.h"
#include "controls/MessageBar.h"
#include "model/FunctionInfo.h"
#include "theme/Theme.h"
#include "webdav/WebDavError.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Two presets, each with its position as its value; that value becomes the combo item's data.
QList<FunctionInfo<QString, int>> presetList()
{
    return {{AppConfig::webdavPreset1(), 0}, {AppConfig::webdavPreset2(), 1}};
}

QLabel *label(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    // Field labels use a fixed 14-pixel font.
    f.setPixelSize(14);
    l->setFont(f);
    return l;
}

} // namespace

QStringList WebDavLoginDialog::presetUrls()
{
    QStringList urls;
    for (const auto &preset : presetList())
        urls << preset.key;
    return urls;
}

WebDavLoginDialog::WebDavLoginDialog(const std::optional<WebDavInfo> &stored, QWidget *parent, Check check)
    : QDialog(parent), m_check(std::move(check))
{
    setWindowTitle(QStringLiteral("登录WebDav"));
    setModal(true);
    resize(300, 500);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    // The content resizes with the scroll area and scrolls only vertically, so a form taller than
    // the 300×500 dialog scrolls instead of enlarging it.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(8);

    layout->addWidget(CloudDialogUtil::titleLabel(QStringLiteral("登录WebDav"), content));
    layout->addSpacing(8);

    layout->addWidget(label(QStringLiteral("常用网址"), content));
    m_presets = new QComboBox(content);
    m_presets->setFixedHeight(32);
    // A long preset address must not widen the dialog past its width.
    m_presets->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_presets->setMinimumContentsLength(12);
    for (const auto &preset : presetList())
        m_presets->addItem(preset.key, preset.value.value_or(0));
    layout->addWidget(m_presets);

    layout->addWidget(label(QStringLiteral("网址"), content));
    m_url = new QLineEdit(content);
    m_url->setObjectName(QStringLiteral("urlField"));
    layout->addWidget(m_url);
    layout->addWidget(label(QStringLiteral("用户名"), content));
    m_user = new QLineEdit(content);
    m_user->setObjectName(QStringLiteral("userField"));
    layout->addWidget(m_user);
    layout->addWidget(label(QStringLiteral("密码"), content));
    m_password = new QLineEdit(content);
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->setEchoMode(QLineEdit::Password);
    layout->addWidget(m_password);
    layout->addSpacing(12);

    m_login = new DesignElevatedButton(
        Theme::palette().accent, Theme::palette().onAccent, QStringLiteral("登录"), [this] { tryLogin(); }, content);
    layout->addWidget(m_login);
    m_notice = new QLabel(content);
    m_notice->setObjectName(QStringLiteral("loginNotice"));
    m_notice->setWordWrap(true);
    m_notice->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::palette().secondaryText)));
    m_notice->setVisible(false);
    layout->addWidget(m_notice);
    layout->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    // A stored account prefills all three fields, password included.
    if (stored) {
        m_url->setText(stored->url);
        m_user->setText(stored->username);
        m_password->setText(stored->password);
    }
    // Picking a preset overwrites only the address; user name and password stay.
    connect(m_presets, &QComboBox::activated, this, [this](int index) { m_url->setText(m_presets->itemText(index)); });
}

void WebDavLoginDialog::tryLogin()
{
    // A password typed into the address moves into its own field, never to be stored in the URL.
    const WebDavInfo fromUrl =
        WebDavImpl::credentialsFromUrl(WebDavInfo{m_url->text(), m_user->text(), m_password->text(), -1});
    // The normalized values are written back before the empty checks, so a user name or password
    // given inside the address satisfies them.
    m_url->setText(fromUrl.url);
    m_user->setText(fromUrl.username);
    m_password->setText(fromUrl.password);
    // Nothing is trimmed: blanks count as an entry.
    if (m_url->text().isEmpty()) {
        MessageBar::show(this, QStringLiteral("url不能为空"));
        return;
    }
    if (m_user->text().isEmpty()) {
        MessageBar::show(this, QStringLiteral("用户名不能为空"));
        return;
    }
    if (m_password->text().isEmpty()) {
        MessageBar::show(this, QStringLiteral("密码不能为空"));
        return;
    }
    const WebDavInfo typed{m_url->text(), m_user->text(), m_password->text(), -1};
    // Without a Check there is no server round trip: the typed account is taken as is, its fourth
    // field left at -1.
    if (!m_check) {
        m_info = typed;
        accept();
        return;
    }
    // True only when the last failure on this same address was the plain-Basic warning. Changing
    // the address makes the next attempt go out without that permission.
    const bool warned = !m_plainBasicUrl.isEmpty() && m_plainBasicUrl == typed.url;
    // The button is disabled while checking, so a second attempt cannot start on top of the first.
    setChecking(true);
    m_check(typed, warned)
        .then(this,
              [this](const WebDavInfo &checked) {
                  m_info = checked;
                  setChecking(false);
                  accept();
              })
        .onFailed(this, [this, url = typed.url](const std::exception &e) {
            // setChecking(false) first resets the button to 登录; the plain-Basic branch below then
            // relabels it 仍然登录, which is why this call comes first.
            setChecking(false);
            QString message = WebDavError::describeLogin(e);
            // An empty description falls back to the generic 登录失败.
            if (message.isEmpty())
                message = QStringLiteral("登录失败");
            if (WebDavError::kindOf(e) == WebDavError::Kind::PlainBasic) {
                m_plainBasicUrl = url;
                m_login->setText(QStringLiteral("仍然登录"));
            }
            m_notice->setText(message);
            m_notice->setVisible(true);
            MessageBar::show(this, message);
        });
}

void WebDavLoginDialog::setChecking(bool checking)
{
    m_login->setEnabled(!checking);
    m_login->setText(checking ? QStringLiteral("正在登录…") : QStringLiteral("登录"));
    // The notice from a previous failure is hidden while a new check runs; only another failure
    // shows it again.
    if (checking)
        m_notice->setVisible(false);
}
