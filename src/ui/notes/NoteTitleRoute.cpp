/*
 * Holds one title bar at a time in a vertical layout and replaces it when the list's mode changes.
 * Every bar gets the same action, and the category bar also gets onBack. titleLabel gives each bar
 * the same title styling.
 */
#include "notes/NoteTitleRoute.h"

#include "notes/NoteCategoryTitle.h"
#include "notes/NoteNormalTitle.h"
#include "notes/NoteSearchTitle.h"
#include "notes/NoteTrashTitle.h"
#include "theme/Theme.h"

#include <QDebug>
#include <QLabel>
#include <QVBoxLayout>

NoteTitleRoute::NoteTitleRoute(NoteAction action, std::function<void()> onBack, QWidget *parent)
    : QWidget(parent), m_action(std::move(action)), m_onBack(std::move(onBack))
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
}

QLabel *NoteTitleRoute::titleLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Plain text, so a title containing markup characters is shown as written.
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPixelSize(24);
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    label->setStyleSheet(Theme::qss(QStringLiteral("color: @text;")));
    label->setMinimumWidth(0);
    // With the Ignored width policy and a zero minimum, a long title is cut short instead of
    // widening the bar and pushing its buttons aside.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

void NoteTitleRoute::setTitleInfo(const NoteTitleInfo &info)
{
    // The same type with a bar already in place keeps that bar, so changes to other fields of
    // info, such as a new title, are not applied.
    if (info.type == m_type && m_bar)
        return;
    m_type = info.type;
    qInfo().noquote() << "_NoteTitleRouteState " + QString::number(info.type);
    if (m_bar) {
        // Hidden at once but deleted later, by the event loop. This way, a switch started from
        // inside one of the old bar's own handlers does not destroy the bar while that handler is
        // still running.
        m_bar->hide();
        m_bar->deleteLater();
    }
    switch (info.type) {
    case NoteTitleInfo::All:
        m_bar = new NoteNormalTitle(info, m_action, this);
        break;
    case NoteTitleInfo::Search:
        m_bar = new NoteSearchTitle(m_action, this);
        break;
    case NoteTitleInfo::Trash:
        m_bar = new NoteTrashTitle(m_action, this);
        break;
    case NoteTitleInfo::CategoryList:
        m_bar = new NoteCategoryTitle(info, m_action, m_onBack, this);
        break;
    // An unknown type gets an empty widget, so m_bar is never null after the first call and the
    // early return above still works.
    default:
        m_bar = new QWidget(this);
        break;
    }
    m_layout->addWidget(m_bar);
}
