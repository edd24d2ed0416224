/*
 * Turns a page into a frameless scroll area whose content widget holds a single column, with the
 * title row as the column's first item; callers append their sections below it.
 */
#include "settings/SettingPageUtil.h"

#include "controls/LabelUtil.h"
#include "theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

QVBoxLayout *SettingPageUtil::scrollColumn(QWidget *page, const QString &title)
{
    page->setObjectName(QStringLiteral("settingPage"));
    page->setAttribute(Qt::WA_StyledBackground);
    page->setStyleSheet(Theme::qss(QStringLiteral("#settingPage { background: @pageBackground; }")));
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("settingScroll"));
    // Resizable so the content widget tracks the viewport width and only the height scrolls.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(
        Theme::qss(QStringLiteral("#settingScroll, #settingColumn { background: @pageBackground; }")));
    outer->addWidget(scroll);

    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("settingColumn"));
    scroll->setWidget(content);
    auto *column = new QVBoxLayout(content);
    // The right margin keeps the title row clear of the corner ribbon.
    column->setContentsMargins(32, 28, 96, 32);
    column->setSpacing(0);
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->addWidget(LabelUtil::make(title, 24, Theme::palette().text, content));
    titleRow->addStretch(1);
    // SettingWidget reads this row back as item 0 to add its about button, so it must stay first.
    column->addLayout(titleRow);
    return column;
}
