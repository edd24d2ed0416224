/*
 * Builds the personal page once and keeps it in step with the UserProvider. The constructor lays
 * out a title and a card with the greeting, nickname, day count, ID and a round 84-pixel avatar.
 * It then connects the provider's changed signal to refresh and calls refresh once. refresh reads
 * the current account and fills or clears every label; with no account, only the greeting line
 * stays visible. The text getters read back what the labels show.
 */
#include "account/PersonalWidget.h"

#include "image/AppImageWidget.h"
#include "state/UserProvider.h"
#include "theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// Plain text, so a nickname is never read as rich text; the colour comes from a theme role through
// Theme::qss.
QLabel *textLabel(int pixelSize, bool bold, const QString &colourRole, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    l->setFont(f);
    l->setStyleSheet(Theme::qss(QStringLiteral("color: @%1;").arg(colourRole)));
    return l;
}
} // namespace

PersonalWidget::PersonalWidget(AppImage &images, UserProvider *user, QWidget *parent) : QWidget(parent), m_user(user)
{
    Q_ASSERT(m_user);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(32, 28, 32, 28);
    page->setSpacing(20);
    QLabel *title = textLabel(24, false, QStringLiteral("text"), this);
    title->setText(QStringLiteral("个人中心"));
    page->addWidget(title);

    auto *card = new QWidget(this);
    card->setObjectName(QStringLiteral("personalCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(
        Theme::qss(QStringLiteral("#personalCard { background: @card; border-radius: @radiusLarge; }")));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(24, 24, 35, 24);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(8);
    // Zero spacing keeps the greeting and nickname side by side, so the nickname reads as the end
    // of the greeting in another colour.
    auto *hiRow = new QHBoxLayout;
    hiRow->setSpacing(0);
    m_hi = textLabel(24, false, QStringLiteral("text"), card);
    m_nickname = textLabel(24, false, QStringLiteral("accent"), card);
    hiRow->addWidget(m_hi);
    hiRow->addWidget(m_nickname);
    hiRow->addStretch(1);
    lines->addLayout(hiRow);
    m_days = textLabel(24, true, QStringLiteral("text"), card);
    lines->addWidget(m_days);
    m_id = textLabel(16, false, QStringLiteral("secondaryText"), card);
    lines->addWidget(m_id);
    row->addLayout(lines, 1);
    // Starts with empty paths; refresh sets the account's picture.
    m_avatar = new AppImageWidget(images, QString(), QString(), card);
    m_avatar->setFixedSize(84, 84);
    m_avatar->setCircle(true);
    row->addWidget(m_avatar, 0, Qt::AlignVCenter);
    page->addWidget(card);
    page->addStretch(1);

    connect(m_user, &UserProvider::changed, this, &PersonalWidget::refresh);
    // Run once here so the card is filled before any change is signalled.
    refresh();
}

void PersonalWidget::refresh()
{
    const std::optional<UserInfo> user = m_user->getUser();
    // The page is opened for a signed-in account; should it outlive a sign-out it says so.
    m_hi->setText(user ? QStringLiteral("Hi，") : QStringLiteral("尚未登录"));
    m_nickname->setText(user ? user->nickname : QString());
    m_days->setText(user ? QStringLiteral("Orvalen已经陪伴你%1天").arg(user->getAmongDay()) : QString());
    m_id->setText(user ? QStringLiteral("ID:%1").arg(user->userId) : QString());
    // Hiding these lines as well as emptying them removes their space from the card when no
    // account is held.
    m_days->setVisible(bool(user));
    m_id->setVisible(bool(user));
    m_avatar->setPath(user ? user->avatarUrl : QString());
    m_avatar->setVisible(bool(user));
}

QString PersonalWidget::greetingText() const
{
    // Signed in, this is "Hi，" followed by the nickname; signed out, it is only the not-signed-in
    // text, because the nickname label is empty.
    return m_hi->text() + m_nickname->text();
}

QString PersonalWidget::daysText() const
{
    return m_days->text();
}

QString PersonalWidget::idText() const
{
    return m_id->text();
}
