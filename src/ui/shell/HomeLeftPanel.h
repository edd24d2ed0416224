#pragma once

#include "shell/PageTable.h"
#include "state/UiContext.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class HomeNavButton;
class IconButton;
class QBoxLayout;
class UserProvider;

// What the two navigation panels share: the entries with the highlighted one (the entry of the
// page shown, starting at "时光轴"), the page requests, and the account area that follows the
// signed-in account.
class HomeLeftPanel : public QWidget
{
    Q_OBJECT
public:
    // The page shown; its entry, when it has one, is the highlighted one.
    PageId selectedEntry() const { return m_selected; }
    const QList<HomeNavButton *> &entryButtons() const { return m_buttons; }
    // The entry button titled `title`, or null.
    HomeNavButton *entryButton(const QString &title) const;
    QWidget *accountControl() const { return m_account; }
    // The polling timer of a sign-in started from this panel, or null.
    QTimer *signInTimer() const { return m_signInTimer; }
    IconButton *helpButton() const { return m_help; }
    virtual bool isWide() const = 0;
    // Marks `page` as the page shown (the home page tells it at every page switch): its entry is
    // highlighted, and none is for a page without an entry.
    void setSelectedEntry(PageId page);

    // The least room between the last entry and the controls at the foot.
    static constexpr int footGap = 24;

Q_SIGNALS:
    // Asks the home page for `page`.
    void pageRequested(PageId page);

protected:
    // The account control follows `user`, which outlives the panel.
    HomeLeftPanel(const UiContext &ui, UserProvider *user, QWidget *parent);
    const UiContext &ui() const { return m_ui; }
    UserProvider *user() const { return m_user; }
    // Adds the five entries to `layout`, `spacing` apart.
    void addEntries(QBoxLayout *layout, bool wide, int spacing);
    // Builds the account control for the current account (rebuilt whenever it changes).
    virtual QWidget *buildAccountControl() = 0;
    // Where the account control lives.
    void setAccountSlot(QBoxLayout *layout, int index);
    void rebuildAccount();
    // The sign-in control's action: starts the sign-in flow and keeps its timer; a successful
    // sign-in opens the personal page.
    void startSignIn();
    // The help icon of the foot, next to the feedback icon: opens the tutorial centre.
    IconButton *buildHelpButton(QWidget *parent);

private:
    UiContext m_ui;
    UserProvider *m_user;
    PageId m_selected = PageId::Timeline;
    QList<HomeNavButton *> m_buttons;
    QBoxLayout *m_accountLayout = nullptr;
    int m_accountIndex = 0;
    QWidget *m_account = nullptr;
    // A child of the panel: it stops when the panel goes away.
    QPointer<QTimer> m_signInTimer;
    IconButton *m_help = nullptr;
};
