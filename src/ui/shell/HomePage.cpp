#include "shell/HomePage.h"

#include "account/PersonalWidget.h"
#include "category/CategoryRouterWidget.h"
#include "cloud/CloudWidget.h"
#include "feedback/FeedbackWidget.h"
#include "notes/TimelineWidget.h"
#include "notes/TrashWidget.h"
#include "prefs/NoteHive.h"
#include "settings/SettingWrapWidget.h"
#include "shell/HomeLeftExpandWidget.h"
#include "shell/HomeLeftShrinkWidget.h"
#include "shell/SettingProvider.h"
#include "statistics/StatisticsWidget.h"
#include "store/AppDB.h"
#include "theme/Theme.h"
#include "util/Errors.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QTimer>

HomePage::HomePage(QWidget *parent) : QWidget(parent)
{
    m_settings = SettingProvider::of(this);
    if (!m_settings)
        m_settings = new SettingProvider(this);
    connect(m_settings, &SettingProvider::changed, this, &HomePage::rebuildPanel);

    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    auto *line = new QFrame(this);
    line->setFixedWidth(1);
    line->setStyleSheet(Theme::qss(QStringLiteral("background: @divider; border: none;")));
    m_row->addWidget(line);
    rebuildPanel();

    setPage(new TimelineWidget(allNoteListWrap(), this), 1);
    loadOrRefresh();
}

NoteListWrapPtr HomePage::allNoteListWrap()
{
    static const NoteListWrapPtr wrap = [] {
        auto w = std::make_shared<NoteListWrap>();
        w->titleInfo.title = QStringLiteral("全部日记");
        w->titleInfo.type = NoteTitleInfo::All;
        return w;
    }();
    return wrap;
}

QString HomePage::firstNoteContent()
{
    return QStringLiteral(
        "这是一个非常小巧的日记 APP，没有广告，也不收集你的任何数据：日记只保存在你自己的电脑上，用 Markdown "
        "记下每一天的心情、天气、地点与照片。\n"
        "      **「云同步」** 通过 WebDAV 或 OneDrive 把日记同步到你自己的云盘，换了电脑也能一键恢复。\n"
        "      **「LaTex」** 支持数学公式，行内的 $E=mc^2$ 和独立的公式块都能好好显示。\n"
        "      **「MD 工具栏」** 标题、加粗、列表、引用、代码块与表格，点一下就插入对应的 Markdown 语法。\n"
        "      **「输入工具栏」** 左右移动光标、粘贴、缩进与换行，长篇写作也顺手。\n"
        "      **「天气与地址」** 自动填写当天的天气，也可以记下你此刻所在的地方。\n"
        "      **「日历」** 在日历上点选某一天，直接跳到那一天的日记。\n"
        "      **「教程中心」** 从入门到进阶的使用教程，遇到问题随时翻看。\n"
        "      还有 **「回收站」**、**「分类」**、**「多主题」** 与 **「夜间模式」**，让记录更安心，也更有条理。\n"
        "      愿 Orvalen 陪你记录每一段美好时光，把回忆收藏好。");
}

Note HomePage::firstNote()
{
    Note note;
    note.title = QStringLiteral("Orvalen-功能说明");
    note.content = firstNoteContent();
    return note;
}

void HomePage::initFirstData()
{
    NoteHive &hive = NoteHive::instance();
    if (!hive.getFirst())
        return;
    hive.setFirst();
    // Issued before the list query, so the first list already holds it.
    AppDB::instance().noteDao().insert(firstNote()).onFailed(this, [](const std::exception &e) {
        qInfo().noquote() << "initFirstData error = " + errorMessage(e);
        return int64_t(0);
    });
}

void HomePage::loadOrRefresh()
{
    initFirstData();
    const int token = ++m_loadToken;
    AppDB::instance()
        .noteDao()
        .getByTimeDesc()
        .then(this, [this, token](const QList<Note> &notes) {
            if (token != m_loadToken)
                return; // a newer reload is on its way
            NoteListWrapPtr wrap = allNoteListWrap();
            wrap->noteList = notes;
            // Only the timeline takes the notes: a page chosen meanwhile stays.
            if (m_pageNumber == 1)
                setPage(new TimelineWidget(wrap, this), 1);
        })
        .onFailed(this, [](const std::exception &e) {
            qInfo().noquote() << "loadOrRefresh error = " + errorMessage(e);
        });
}

void HomePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_firstFrameScheduled)
        return;
    m_firstFrameScheduled = true;
    QTimer::singleShot(0, this, &HomePage::afterFirstFrame);
}

void HomePage::afterFirstFrame()
{
    m_settings->init();
    const QString deviceId = NoteHive::instance().getDeviceId();
    qInfo().noquote() << "deviceId = " + deviceId;
    m_styleLoaded = true;
    rebuildPanel();
}

void HomePage::rebuildPanel()
{
    const bool wide = m_settings->getHomePanelExpand() != 0;
    if (m_panel && m_panel->isWide() == wide)
        return;
    // The new panel highlights what the old one did: the entry of the page shown, or, while
    // settings, feedback or the personal page is shown, the entry the user came from.
    const int selected = m_panel ? m_panel->selectedEntry() : 1;
    if (m_panel) {
        m_row->removeWidget(m_panel);
        m_panel->hide();
        m_panel->deleteLater();
    }
    if (wide)
        m_panel = new HomeLeftExpandWidget(this);
    else
        m_panel = new HomeLeftShrinkWidget(this);
    m_panel->setSelectedEntry(selected);
    connect(m_panel, &HomeLeftPanel::pageRequested, this, &HomePage::getItemFunctions);
    m_row->insertWidget(0, m_panel);
    Q_EMIT panelChanged();
}

QWidget *HomePage::createPage(int number)
{
    switch (number) {
    case 1:
        return new TimelineWidget(allNoteListWrap(), this);
    case 2:
        return new CategoryRouterWidget(this);
    case 3:
        return new CloudWidget(this);
    case 4:
        return new TrashWidget(this);
    case 5:
        return new SettingWrapWidget(this);
    case 6:
        return new FeedbackWidget(this);
    case 7:
        return new PersonalWidget(this);
    case 8:
        return new StatisticsWidget(this);
    default:
        return nullptr;
    }
}

void HomePage::getItemFunctions(int page)
{
    if (page < 1 || page > 8) {
        update();
        return;
    }
    // A page of the panel's entries opened from elsewhere (the command line) is highlighted too;
    // settings, feedback and the personal page leave the highlight alone.
    if (page != 5 && page != 6 && page != 7 && m_panel->selectedEntry() != page)
        m_panel->setSelectedEntry(page);
    if (page == 1) {
        if (m_pageNumber != 1)
            setPage(createPage(1), 1);
        loadOrRefresh();
        update();
        return;
    }
    if (page != m_pageNumber)
        setPage(createPage(page), page);
    update();
}

void HomePage::setPage(QWidget *page, int number)
{
    if (m_page) {
        m_row->removeWidget(m_page);
        m_page->hide();
        m_page->deleteLater();
    }
    m_page = page;
    m_pageNumber = number;
    m_row->addWidget(m_page, 1);
    if (isVisible())
        m_page->show();
}
