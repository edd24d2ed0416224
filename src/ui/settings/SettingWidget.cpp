/*
 * Builds the settings view in the shared scrolling column: the about button in the title row, a
 * grid of labelled panel, theme and account controls, then the weather place and app lock cards.
 * The switches write their choices straight to the SettingProvider, and the account row follows
 * UserProvider::changed.
 */
#include "settings/SettingWidget.h"

#include "controls/CircleButton.h"
#include "controls/LabelUtil.h"
#include "settings/AppLockCard.h"
#include "settings/SegmentSwitchWidget.h"
#include "settings/SettingPageUtil.h"
#include "settings/WeatherPlaceCard.h"
#include "state/SettingProvider.h"
#include "state/UserProvider.h"
#include "theme/Theme.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

SettingWidget::SettingWidget(std::function<void()> onAbout, SettingProvider *settings, UserProvider *user,
                             QWidget *parent)
    : QWidget(parent), m_onAbout(std::move(onAbout)), m_settings(settings), m_user(user)
{
    Q_ASSERT(m_settings && m_user);
    QVBoxLayout *column = SettingPageUtil::scrollColumn(this, QStringLiteral("设置"));
    QWidget *content = column->parentWidget();
    // The cast relies on scrollColumn adding the title row as the column's first item.
    auto *titleRow = static_cast<QHBoxLayout *>(column->itemAt(0)->layout());
    m_about = new CircleButton(
        QStringLiteral("关于我们"), QStringLiteral("assets/images/ic_about_tips.svg"),
        [this] {
            // An empty onAbout makes the button do nothing.
            if (m_onAbout)
                m_onAbout();
        },
        content);
    titleRow->addWidget(m_about);
    column->addSpacing(38);

    const QColor grey = Theme::palette().secondaryText;
    auto *rows = new QGridLayout;
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setHorizontalSpacing(30);
    rows->setVerticalSpacing(15);
    // Only the third column stretches, so the controls keep their size and extra width goes to the
    // right.
    rows->setColumnStretch(2, 1);

    m_panel = new SegmentSwitchWidget({QStringLiteral("窄侧边栏"), QStringLiteral("宽侧边栏")},
                                      m_settings->getHomePanelExpand() != 0 ? 1 : 0, content);
    connect(m_panel, &SegmentSwitchWidget::chosen, this, [this](int position) {
        m_settings->setHomePanelExpand(position);
        qInfo().noquote() << "switched to: " + QString::number(position);
    });
    rows->addWidget(LabelUtil::make(QStringLiteral("软件界面"), 16, grey, content), 0, 0);
    rows->addWidget(m_panel, 0, 1, Qt::AlignLeft);

    m_theme = new SegmentSwitchWidget({QStringLiteral("浅色"), QStringLiteral("深色"), QStringLiteral("跟随系统")},
                                      m_settings->getThemeMode(), content);
    connect(m_theme, &SegmentSwitchWidget::chosen, this, [this](int mode) {
        // The switch emits even when the chosen mode is already current, so only real changes are
        // written.
        if (mode != m_settings->getThemeMode())
            m_settings->setThemeMode(mode);
    });
    rows->addWidget(LabelUtil::make(QStringLiteral("主题"), 16, grey, content), 1, 0);
    rows->addWidget(m_theme, 1, 1, Qt::AlignLeft);

    m_logout = new CircleButton(
        QStringLiteral("退出登录"), QString(),
        [this] {
            qInfo().noquote() << "logout";
            m_user->setUser(std::nullopt);
        },
        content);
    auto *accountLabel = LabelUtil::make(QStringLiteral("账号管理"), 16, grey, content);
    rows->addWidget(accountLabel, 2, 0);
    rows->addWidget(m_logout, 2, 1, Qt::AlignLeft);
    // Signing out is offered only while someone is signed in.
    const auto followAccount = [this, accountLabel] {
        const bool signedIn = m_user->getUser().has_value();
        accountLabel->setVisible(signedIn);
        m_logout->setVisible(signedIn);
    };
    // Run once now for the initial state, then again on every UserProvider::changed.
    followAccount();
    connect(m_user, &UserProvider::changed, this, followAccount);

    column->addLayout(rows);
    column->addSpacing(30);
    // Both cards read and write the same hive that the settings provider holds.
    auto *weather = new WeatherPlaceCard(m_settings->hive(), content);
    weather->setMaximumWidth(560);
    column->addWidget(weather);
    column->addSpacing(16);
    auto *lock = new AppLockCard(m_settings->hive(), content);
    lock->setMaximumWidth(560);
    column->addWidget(lock);
    column->addStretch(1);
}
