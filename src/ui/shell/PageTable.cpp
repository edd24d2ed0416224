/*
 * Builds the page table once and answers three questions from it: which entry has a given number,
 * which entries the navigation panel shows and in what order, and the help text listing the page
 * numbers. Each entry's make function builds its page from a PageSite. Two of them also link a
 * signal of the new page to the holding HomePage, so a choice made on that page opens the
 * timeline.
 */
#include "shell/PageTable.h"

#include "account/PersonalWidget.h"
#include "app/AppContext.h"
#include "category/CategoryRouterWidget.h"
#include "cloud/CloudWidget.h"
#include "feedback/FeedbackWidget.h"
#include "notes/NoteListWidget.h"
#include "notes/TimelineWidget.h"
#include "notes/TrashWidget.h"
#include "settings/SettingWrapWidget.h"
#include "shell/HomePage.h"
#include "statistics/StatisticsWidget.h"
#include "tutorial/TutorialWidget.h"

#include <algorithm>

namespace PageTable {

const QList<PageEntry> &pages()
{
    // This is a function-local static, so the list is built on the first call and every later call
    // returns the same list; references and pointers into it stay valid for the rest of the
    // program.
    static const QList<PageEntry> table{
        {PageId::Timeline, QStringLiteral("timeline"), QStringLiteral("时光轴"), 0,
         QStringLiteral("assets/images/ic_timeline.svg"),
         [](const PageSite &site) -> QWidget * {
             auto *timeline = new TimelineWidget(site.ui, site.allNotes, site.parent);
             // Until the first load arrives the list is not known to be empty.
             if (!site.firstLoadDone)
                 timeline->noteList()->setLoading(true);
             return timeline;
         }},
        {PageId::Categories, QStringLiteral("categories"), QStringLiteral("分类"), 1,
         QStringLiteral("assets/images/ic_category.svg"),
         [](const PageSite &site) -> QWidget * { return new CategoryRouterWidget(site.ui, site.parent); }},
        {PageId::Cloud, QStringLiteral("cloud"), QStringLiteral("云同步"), 3,
         QStringLiteral("assets/images/ic_cloud.svg"),
         [](const PageSite &site) -> QWidget * {
             auto *cloud = new CloudWidget(site.ui.app, site.parent, site.ui.sync);
             // "查看冲突" on the sync card lists the conflict copies on the timeline.
             if (auto *home = qobject_cast<HomePage *>(site.parent))
                 QObject::connect(cloud, &CloudWidget::conflictsRequested, home, &HomePage::showConflicts);
             return cloud;
         }},
        {PageId::Trash, QStringLiteral("trash"), QStringLiteral("回收站"), 4,
         QStringLiteral("assets/images/ic_trash.svg"),
         [](const PageSite &site) -> QWidget * { return new TrashWidget(site.ui, site.parent); }},
        {PageId::Settings, QStringLiteral("settings"), QStringLiteral("设置"), -1, QString(),
         [](const PageSite &site) -> QWidget * {
             return new SettingWrapWidget(1, site.settings, site.user, site.parent);
         }},
        {PageId::Feedback, QStringLiteral("feedback"), QStringLiteral("反馈"), -1, QString(),
         [](const PageSite &site) -> QWidget * { return new FeedbackWidget(site.ui.app.network(), site.parent); }},
        {PageId::Personal, QStringLiteral("personal"), QStringLiteral("个人中心"), -1, QString(),
         [](const PageSite &site) -> QWidget * { return new PersonalWidget(site.ui.images, site.user, site.parent); }},
        {PageId::Statistics, QStringLiteral("statistics"), QStringLiteral("统计"), 2,
         QStringLiteral("assets/images/ic_statistics.svg"),
         [](const PageSite &site) -> QWidget * {
             auto *statistics = new StatisticsWidget(site.ui, site.parent);
             // A day chosen on the heat map opens on the timeline.
             if (auto *home = qobject_cast<HomePage *>(site.parent))
                 QObject::connect(statistics, &StatisticsWidget::daySelected, home, &HomePage::showDay);
             return statistics;
         }},
        {PageId::Tutorial, QStringLiteral("tutorials"), QStringLiteral("教程"), -1, QString(),
         [](const PageSite &site) -> QWidget * {
             return new TutorialWidget(site.ui.images, site.ui.math, site.parent);
         }},
    };
    return table;
}

const PageEntry *find(int number)
{
    // A linear scan in table order that returns a pointer into the static table. A number such as
    // 0 or 10 matches no entry and gives null.
    for (const PageEntry &entry : pages()) {
        if (int(entry.id) == number)
            return &entry;
    }
    return nullptr;
}

QList<PageEntry> panelEntries()
{
    QList<PageEntry> entries;
    // Pages with slot -1 (settings, feedback, personal, tutorial) are left out.
    for (const PageEntry &entry : pages()) {
        if (entry.panelSlot >= 0)
            entries.append(entry);
    }
    // Sorting by slot gives timeline, categories, statistics, cloud, trash, even though statistics
    // comes last of these in the table. std::sort keeps no fixed order for two rows with the same
    // slot.
    std::sort(entries.begin(), entries.end(),
              [](const PageEntry &a, const PageEntry &b) { return a.panelSlot < b.panelSlot; });
    return entries;
}

QString numberHelp()
{
    QStringList parts;
    // Follows table order, which here runs from 1 to 9: "1 timeline, 2 categories, …, 9
    // tutorials".
    for (const PageEntry &entry : pages())
        parts << QStringLiteral("%1 %2").arg(int(entry.id)).arg(entry.word);
    return parts.join(QStringLiteral(", "));
}

} // namespace PageTable
