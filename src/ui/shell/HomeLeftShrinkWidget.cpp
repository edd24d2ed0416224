/*
 * Lays out the narrow 71-wide panel and its account control. The constructor stacks the logo, the
 * entries 22 apart, footGap and a stretch, the help icon, and a fixed 50 by 150 foot widget. The
 * foot's column holds the account control above the feedback and settings icons. The base calls
 * buildAccountControl on every user change. It returns an avatar icon button that opens the
 * personal page when someone is signed in, or a sign-in icon that starts the sign-in flow.
 */
#include "shell/HomeLeftShrinkWidget.h"

#include "base/DiaryLog.h"
#include "controls/IconButton.h"
#include "image/AppImage.h"
#include "image/AppImageWidget.h"
#include "state/UserProvider.h"
#include "theme/IconUtil.h"
#include "theme/Theme.h"

#include <QDebug>
#include <QLabel>
#include <QVBoxLayout>

HomeLeftShrinkWidget::HomeLeftShrinkWidget(const UiContext &ui, UserProvider *user, QWidget *parent)
    : HomeLeftPanel(ui, user, parent)
{
    setObjectName(QStringLiteral("HomeLeftShrinkWidget"));
    // The narrow entries are 64 wide and centred, which leaves a few pixels on each side of the
    // 71-pixel panel.
    setFixedWidth(71);
    setStyleSheet(Theme::qss(QStringLiteral("#HomeLeftShrinkWidget { background: @card; }")));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 29, 0, 22);
    column->setSpacing(0);
    auto *logo = new QLabel(this);
    logo->setPixmap(IconUtil::pixmap(QStringLiteral("assets/images/ic_logo.png"), {26, 29}, devicePixelRatioF()));
    logo->setFixedSize(26, 29);
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addSpacing(49);
    // The entries are built in their narrow form with 22 pixels between them.
    addEntries(column, false, 22);
    // However low the window, the account control stays clear of the last entry.
    column->addSpacing(footGap);
    column->addStretch(1);

    column->addWidget(buildHelpButton(this), 0, Qt::AlignHCenter);
    column->addSpacing(7);
    auto *foot = new QWidget(this);
    // The fixed size keeps the foot 150 high, whichever account control it holds.
    foot->setFixedSize(50, 150);
    auto *footColumn = new QVBoxLayout(foot);
    footColumn->setContentsMargins(0, 0, 0, 0);
    footColumn->setSpacing(0);
    m_feedback = new IconButton(QStringLiteral("assets/images/ic_earn.svg"), {20, 20}, foot);
    m_feedback->setToolTip(QStringLiteral("意见反馈"));
    m_setting = new IconButton(QStringLiteral("assets/images/ic_login_setting.svg"), {20, 20}, foot);
    m_setting->setToolTip(QStringLiteral("设置"));
    footColumn->addStretch(1);
    // The two spacings leave at least 22 pixels above the feedback icon.
    footColumn->addSpacing(15);
    footColumn->addSpacing(7);
    footColumn->addWidget(m_feedback, 0, Qt::AlignHCenter);
    footColumn->addSpacing(22);
    footColumn->addWidget(m_setting, 0, Qt::AlignHCenter);
    footColumn->addSpacing(7);
    column->addWidget(foot, 0, Qt::AlignHCenter);
    // Index 0 is ahead of the stretch, so the account control sits at the top of the foot and the
    // two icons at its bottom.
    setAccountSlot(footColumn, 0);

    connect(m_setting, &IconButton::clicked, this, [this] { Q_EMIT pageRequested(PageId::Settings); });
    connect(m_feedback, &IconButton::clicked, this, [this] { Q_EMIT pageRequested(PageId::Feedback); });
}

QWidget *HomeLeftShrinkWidget::buildAccountControl()
{
    const std::optional<UserInfo> user = this->user()->getUser();
    qCInfo(lcDiary).noquote() << "userInfo = " + (user ? user->toString() : QStringLiteral("null"));
    if (user) {
        // An empty icon path gives a plain 35 by 35 button; the avatar drawn over it is its child.
        auto *button = new IconButton(QString(), {35, 35}, this);
        // The narrow panel has no room for the nickname, so it goes into the tooltip.
        button->setToolTip(user->nickname);
        AppImageWidget *avatar = ui().images.loadImage(user->avatarUrl, QString(), button);
        avatar->setFixedSize(35, 35);
        avatar->setCircle(true);
        avatar->move(4, 4);
        // Clicks on the avatar pass through to the button underneath.
        avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(button, &IconButton::clicked, this, [this] { Q_EMIT pageRequested(PageId::Personal); });
        return button;
    }
    auto *signIn = new IconButton(QStringLiteral("assets/images/ic_sign_in.svg"), {24, 24}, this);
    signIn->setToolTip(QStringLiteral("登录"));
    connect(signIn, &IconButton::clicked, this, &HomeLeftShrinkWidget::startSignIn);
    return signIn;
}
