/*
 * Builds the all-notes title bar: a title label that takes all spare width, then calendar, search
 * and add icon buttons. Search and add call the given action with an empty SearchInfo. The
 * calendar button and Ctrl+G both go through openCalendar, which finds the enclosing note list.
 */
#include "notes/NoteNormalTitle.h"

#include "controls/IconButton.h"
#include "notes/NoteListWidget.h"
#include "notes/NoteTitleRoute.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>

NoteNormalTitle::NoteNormalTitle(const NoteTitleInfo &info, NoteAction action, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(NoteTitleRoute::titleLabel(info.title, this), 1);
    // The add icon is drawn larger than the other two.
    m_calendar = new IconButton(QStringLiteral("assets/images/ic_calendar.svg"), {24, 24}, this);
    m_calendar->setToolTip(QStringLiteral("日历 (Ctrl+G)"));
    m_search = new IconButton(QStringLiteral("assets/images/ic_search.svg"), {24, 24}, this);
    m_search->setToolTip(QStringLiteral("搜索 (Ctrl+F)"));
    m_add = new IconButton(QStringLiteral("assets/images/ic_add.svg"), {30, 30}, this);
    m_add->setToolTip(QStringLiteral("新建日记 (Ctrl+N)"));
    row->addWidget(m_calendar);
    row->addSpacing(25 - 8);
    row->addWidget(m_search);
    row->addSpacing(25 - 8);
    row->addWidget(m_add);
    connect(m_calendar, &IconButton::clicked, this, &NoteNormalTitle::openCalendar);
    auto *calendarKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_G), this);
    // Window scope lets Ctrl+G work wherever the focus is in this window, not only inside the bar;
    // the shortcut is a child of the bar, so it goes away with it.
    calendarKey->setContext(Qt::WindowShortcut);
    connect(calendarKey, &QShortcut::activated, this, &NoteNormalTitle::openCalendar);
    // The action is copied into each lambda, so the buttons keep working after the constructor's
    // argument is gone.
    connect(m_search, &IconButton::clicked, this, [action] { action(SearchInfo{}, NoteActionId::OpenSearch); });
    connect(m_add, &IconButton::clicked, this, [action] {
        qInfo().noquote() << "buildTitle normalAdd";
        action(SearchInfo{}, NoteActionId::Add);
    });
}

// The calendar belongs to the list this bar heads.
void NoteNormalTitle::openCalendar()
{
    // Walks up the ancestors to the nearest NoteListWidget and opens its calendar anchored at the
    // calendar icon; with no such ancestor the click does nothing.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *list = qobject_cast<NoteListWidget *>(w)) {
            list->openCalendar(m_calendar);
            return;
        }
    }
}
