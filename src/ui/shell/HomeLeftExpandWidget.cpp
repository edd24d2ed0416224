/*
 * Lays out the wide navigation panel and builds its account control. The constructor stacks the
 * header, the entries from HomeLeftPanel::addEntries, a gap and a stretch, and a foot row with the
 * settings, feedback and help icons. setAccountSlot then puts the account control at index 0 of
 * that row, ahead of the icons. The base calls buildAccountControl whenever the user changes. For
 * a signed-in user it returns a flat button with avatar and nickname that opens the personal page;
 * otherwise it returns a rounded "登录" button that starts the sign-in flow.
 */
#include "shell/HomeLeftExpandWidget.h"

#include "base/DiaryLog.h"
#include "controls/IconButton.h"
#include "image/AppImage.h"
#include "image/AppImageWidget.h"
#include "state/UserProvider.h"
#include "theme/IconUtil.h"
#include "theme/Theme.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

HomeLeftExpandWidget::HomeLeftExpandWidget(const UiContext &ui, UserProvider *user, QWidget *parent)
    : HomeLeftPanel(ui, user, parent)
{
    setObjectName(QStringLiteral("HomeLeftExpandWidget"));
    // The width holds the 224-wide entry rows plus the 20-pixel side margins: 20 + 224 + 20 = 264.
    setFixedWidth(264);
    setStyleSheet(Theme::qss(QStringLiteral("#HomeLeftExpandWidget { background: @card; }")));
    // The grey is read from the palette once, so these labels keep it until the panel is rebuilt,
    // as HomePage::restyle does.
    const QString grey = Theme::css(Theme::palette().secondaryText);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 32, 20, 64);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setSpacing(0);
    auto *logo = new QLabel(this);
    // The logo pixmap is rendered for the widget's device pixel ratio, so it stays sharp on
    // high-density screens.
    logo->setPixmap(IconUtil::pixmap(QStringLiteral("assets/images/ic_logo.png"), {28, 32}, devicePixelRatioF()));
    logo->setFixedSize(28, 32);
    header->addWidget(logo, 0, Qt::AlignVCenter);
    header->addSpacing(20);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    auto *name = new QLabel(QStringLiteral("Orvalen"), this);
    QFont nameFont(QStringLiteral("DouYu"));
    nameFont.setPixelSize(20);
    nameFont.setWeight(QFont::Bold);
    name->setFont(nameFont);
    name->setStyleSheet(Theme::qss(QStringLiteral("color: @text;")));
    // The version comes from QCoreApplication::applicationVersion, and versionText reads it back
    // from this label.
    m_version = new QLabel(QCoreApplication::applicationVersion(), this);
    QFont small(QStringLiteral("MiSans"));
    small.setPixelSize(11);
    m_version->setFont(small);
    m_version->setStyleSheet(QStringLiteral("color: %1;").arg(grey));
    // Bottom alignment lines up the bottom edges of the 20-pixel name and the 11-pixel version.
    nameRow->addWidget(name, 0, Qt::AlignBottom);
    nameRow->addWidget(m_version, 0, Qt::AlignBottom);
    nameRow->addStretch(1);
    auto *motto = new QLabel(QStringLiteral("记录美好时光"), this);
    motto->setFont(small);
    motto->setStyleSheet(QStringLiteral("color: %1;").arg(grey));
    texts->addLayout(nameRow);
    texts->addWidget(motto);
    header->addLayout(texts, 1);
    column->addLayout(header);

    column->addSpacing(61);
    addEntries(column, true, 12);
    // The stretch takes any spare height, while footGap keeps at least 24 pixels between the last
    // entry and the foot when the window is short.
    column->addSpacing(footGap);
    column->addStretch(1);

    auto *foot = new QHBoxLayout;
    foot->setContentsMargins(0, 0, 0, 0);
    foot->setSpacing(0);
    m_setting = new IconButton(QStringLiteral("assets/images/ic_login_setting.svg"), {20, 20}, this);
    m_setting->setToolTip(QStringLiteral("设置"));
    m_feedback = new IconButton(QStringLiteral("assets/images/ic_earn.svg"), {20, 20}, this);
    m_feedback->setToolTip(QStringLiteral("意见反馈"));
    foot->addSpacing(15);
    foot->addWidget(m_setting);
    foot->addSpacing(20 - 8);
    foot->addWidget(m_feedback);
    foot->addSpacing(20 - 8);
    foot->addWidget(buildHelpButton(this));
    foot->addStretch(1);
    column->addLayout(foot);
    // Index 0 comes before the first 15-pixel spacing, so the row reads: account control,
    // settings, feedback, help, then the stretch.
    setAccountSlot(foot, 0);

    connect(m_setting, &IconButton::clicked, this, [this] { Q_EMIT pageRequested(PageId::Settings); });
    connect(m_feedback, &IconButton::clicked, this, [this] { Q_EMIT pageRequested(PageId::Feedback); });
}

QString HomeLeftExpandWidget::versionText() const
{
    return m_version->text();
}

QWidget *HomeLeftExpandWidget::buildAccountControl()
{
    const std::optional<UserInfo> user = this->user()->getUser();
    // The current user, or "null", is logged each time the control is rebuilt.
    qCInfo(lcDiary).noquote() << "buildLoginButton userInfo = " + (user ? user->toString() : QStringLiteral("null"));
    if (user) {
        auto *button = new QPushButton(this);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setFixedHeight(35);
        // The 43-pixel left padding keeps the nickname clear of the 35-wide avatar, which sits at
        // the button's left edge as a child: 35 + 8.
        button->setStyleSheet(Theme::qss(QStringLiteral("QPushButton { border: none; text-align: left;"
                                                        " padding-left: 43px; color: @text; font-size: 14px; }")));
        button->setText(user->nickname + QStringLiteral("\n"));
        // The avatar is a child of the button, so it goes away with the button when rebuildAccount
        // replaces the control.
        AppImageWidget *avatar = ui().images.loadImage(user->avatarUrl, QString(), button);
        avatar->setFixedSize(35, 35);
        avatar->setCircle(true);
        // Clicks on the avatar pass through to the button underneath.
        avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        button->setMinimumWidth(100);
        connect(button, &QPushButton::clicked, this, [this] { Q_EMIT pageRequested(PageId::Personal); });
        return button;
    }
    auto *button = new QPushButton(QStringLiteral("登录"), this);
    button->setIcon(IconUtil::icon(QStringLiteral("assets/images/ic_enter.svg")));
    button->setIconSize({16, 16});
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(96, 35);
    button->setStyleSheet(Theme::qss(QStringLiteral("QPushButton { background: @accent; color: @onAccent; border: none;"
                                                    " border-radius: 17px; font-size: 14px; }"
                                                    "QPushButton:hover { background: @accentHover; }")));
    // startSignIn in the base class runs the login flow and keeps its polling timer.
    connect(button, &QPushButton::clicked, this, &HomeLeftExpandWidget::startSignIn);
    return button;
}
