/*
 * Builds the title bar for a note category. It holds an optional back button, the title label
 * stretched across the row, and then search and add icon buttons. Clicks become calls on the
 * NoteAction callback with an empty SearchInfo: search sends OpenSearch and add sends
 * AddToCategory. The back button calls onBack.
 */
#include "notes/NoteCategoryTitle.h"

#include "controls/IconButton.h"
#include "notes/NoteTitleRoute.h"
#include "theme/Theme.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

NoteCategoryTitle::NoteCategoryTitle(const NoteTitleInfo &info, NoteAction action, std::function<void()> onBack,
                                     QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Without onBack there is no back button, and a 10 px gap keeps the title off the left edge
    // instead.
    if (onBack) {
        auto *back = new QToolButton(this);
        back->setText(QStringLiteral("‹"));
        back->setToolTip(QStringLiteral("返回分类"));
        back->setCursor(Qt::PointingHandCursor);
        back->setAutoRaise(true);
        back->setStyleSheet(QStringLiteral("QToolButton { border: none; font-size: 28px; color: %1; padding: 0 4px; }")
                                .arg(Theme::css(Theme::palette().secondaryText)));
        // The lambda holds its own copy of onBack, so the callback stays valid for as long as the
        // connection lasts.
        connect(back, &QToolButton::clicked, this, [onBack] { onBack(); });
        row->addWidget(back);
    } else {
        row->addSpacing(10);
    }
    // Stretch factor 1 gives the title all the spare width, which pushes both icons to the right
    // end.
    row->addWidget(NoteTitleRoute::titleLabel(info.title, this), 1);
    m_search = new IconButton(QStringLiteral("assets/images/ic_search.svg"), {24, 24}, this);
    m_add = new IconButton(QStringLiteral("assets/images/ic_add.svg"), {24, 24}, this);
    m_search->setToolTip(QStringLiteral("搜索 (Ctrl+F)"));
    m_add->setToolTip(QStringLiteral("新建日记 (Ctrl+N)"));
    row->addWidget(m_search);
    row->addSpacing(33 - 8);
    row->addWidget(m_add);
    connect(m_search, &IconButton::clicked, this, [action] { action(SearchInfo{}, NoteActionId::OpenSearch); });
    connect(m_add, &IconButton::clicked, this, [action] {
        qInfo().noquote() << "buildTitle normalAdd";
        action(SearchInfo{}, NoteActionId::AddToCategory);
    });
}
