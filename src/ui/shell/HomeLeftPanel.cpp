/*
 * Holds the behaviour both navigation panels share. addEntries makes one HomeNavButton per entry
 * and passes each click on as pageRequested, and setSelectedEntry keeps the highlight on the entry
 * of m_selected. The account control is rebuilt from the subclass's buildAccountControl whenever
 * UserProvider signals a change. That only happens once setAccountSlot has named the layout and
 * index. startSignIn runs LoginUtil::doLogin and keeps the newest polling timer it reports.
 */
#include "shell/HomeLeftPanel.h"

#include "app/AppContext.h"

#include "account/LoginUtil.h"
#include "controls/IconButton.h"
#include "shell/HomeNavButton.h"
#include "state/UserProvider.h"

#include <QBoxLayout>
#include <QTimer>

HomeLeftPanel::HomeLeftPanel(const UiContext &ui, UserProvider *user, QWidget *parent)
    : QWidget(parent), m_ui(ui), m_user(user)
{
    Q_ASSERT(m_user);
    setAttribute(Qt::WA_StyledBackground);
    // The connection is made at once, but rebuildAccount does nothing while m_accountLayout is
    // null, that is, until the subclass calls setAccountSlot.
    connect(m_user, &UserProvider::changed, this, &HomeLeftPanel::rebuildAccount);
}

HomeNavButton *HomeLeftPanel::entryButton(const QString &title) const
{
    for (HomeNavButton *b : m_buttons) {
        if (b->entry().title == title)
            return b;
    }
    return nullptr;
}

void HomeLeftPanel::addEntries(QBoxLayout *layout, bool wide, int spacing)
{
    for (const HomeNavEntry &entry : HomeNavButton::entries()) {
        // Spacing goes before every button except the first one this panel adds, so five entries
        // get four gaps.
        if (!m_buttons.isEmpty())
            layout->addSpacing(spacing);
        auto *button = new HomeNavButton(entry, wide, this);
        // A new button starts highlighted when its page is already the selected one, as when
        // HomePage swaps panels.
        button->setSelected(entry.page == m_selected);
        // The page is captured by value, so each button requests the page of its own entry.
        connect(button, &HomeNavButton::clicked, this, [this, page = entry.page] { Q_EMIT pageRequested(page); });
        layout->addWidget(button, 0, Qt::AlignHCenter);
        m_buttons.append(button);
    }
}

void HomeLeftPanel::setSelectedEntry(PageId page)
{
    m_selected = page;
    for (HomeNavButton *b : m_buttons)
        b->setSelected(b->entry().page == page);
}

void HomeLeftPanel::setAccountSlot(QBoxLayout *layout, int index)
{
    m_accountLayout = layout;
    m_accountIndex = index;
    rebuildAccount();
}

void HomeLeftPanel::rebuildAccount()
{
    if (!m_accountLayout)
        return;
    if (m_account) {
        // The old control leaves the layout and is hidden at once; deleteLater defers its
        // destruction to the event loop, so a control whose own signal led here is not destroyed
        // mid-handler.
        m_accountLayout->removeWidget(m_account);
        m_account->hide();
        m_account->deleteLater();
    }
    m_account = buildAccountControl();
    // The new control goes in at the same index, so it keeps its place among the foot items.
    m_accountLayout->insertWidget(m_accountIndex, m_account, 0, Qt::AlignHCenter | Qt::AlignVCenter);
}

void HomeLeftPanel::startSignIn()
{
    LoginUtil::doLogin(
        m_ui.app.network(), this, m_user, [this] { Q_EMIT pageRequested(PageId::Personal); },
        [this](QTimer *timer) {
            // A null timer is ignored, and the timer already kept stays.
            if (!timer)
                return;
            // A second flow from the same panel takes the place of the first.
            if (m_signInTimer && m_signInTimer != timer)
                m_signInTimer->deleteLater();
            m_signInTimer = timer;
        });
}

IconButton *HomeLeftPanel::buildHelpButton(QWidget *parent)
{
    m_help = new IconButton(QStringLiteral("assets/images/ic_help.svg"), {20, 20}, parent);
    m_help->setObjectName(QStringLiteral("helpButton"));
    m_help->setToolTip(QStringLiteral("教程中心 (F1)"));
    connect(m_help, &IconButton::clicked, this, [this] { Q_EMIT pageRequested(PageId::Tutorial); });
    return m_help;
}
