/*
 * Builds a side column (title, search box, list, empty-result label) beside a markdown preview and
 * ties them together. Typing calls setQuery, which refills the list from TutorialCatalog::search
 * and picks a row. Choosing a row calls showTutorial, which renders that tutorial and then marks
 * the query's first word through markQuery. m_current holds the catalogue index on show and
 * m_query the trimmed query; setQuery and markQuery read both back. All colours come from the
 * palette in force when the widget is built.
 */
#include "tutorial/TutorialWidget.h"

#include "editor/MarkdownPreviewWidget.h"
#include "theme/Theme.h"
#include "tutorial/TutorialCatalog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

TutorialWidget::TutorialWidget(AppImage &images, MathRenderer &math, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TutorialWidget"));
    // Without this attribute a plain QWidget ignores the background in its style sheet. The
    // #TutorialWidget selector keeps that background off the child widgets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(Theme::qss(QStringLiteral("#TutorialWidget { background: @pageBackground; }")));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);

    auto *side = new QWidget(this);
    side->setObjectName(QStringLiteral("tutorialSide"));
    side->setAttribute(Qt::WA_StyledBackground);
    side->setFixedWidth(260);
    side->setStyleSheet(Theme::qss(QStringLiteral("#tutorialSide { background: @card; border-radius: 8px; }")));
    auto *column = new QVBoxLayout(side);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto *title = new QLabel(QStringLiteral("教程中心"), side);
    title->setStyleSheet(
        Theme::qss(QStringLiteral("color: @text; font-size: %1px; font-weight: bold;").arg(Theme::fontTitle)));
    column->addWidget(title);

    m_search = new QLineEdit(side);
    m_search->setObjectName(QStringLiteral("tutorialSearch"));
    m_search->setPlaceholderText(QStringLiteral("搜索教程"));
    m_search->setClearButtonEnabled(true);
    m_search->setStyleSheet(Theme::qss(QStringLiteral("QLineEdit { background: @inputBackground; color: @text;"
                                                      " border: 1px solid @divider; border-radius: 4px;"
                                                      " padding: 6px 8px; font-size: 14px; }"
                                                      "QLineEdit:focus { border-color: @accent; }")));
    column->addWidget(m_search);

    m_list = new QListWidget(side);
    m_list->setObjectName(QStringLiteral("tutorialList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->setStyleSheet(Theme::qss(QStringLiteral("QListWidget { background: transparent; color: @text;"
                                                    " font-size: 14px; outline: none; }"
                                                    "QListWidget::item { padding: 8px 6px; border-radius: 4px; }"
                                                    "QListWidget::item:hover { background: @hoverRow; }"
                                                    "QListWidget::item:selected { background: @selectedRow;"
                                                    " color: @accent; }")));
    column->addWidget(m_list, 1);

    m_empty = new QLabel(QStringLiteral("没有找到相关教程"), side);
    m_empty->setStyleSheet(Theme::qss(QStringLiteral("color: @secondaryText; font-size: 13px;")));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->hide();
    column->addWidget(m_empty);
    row->addWidget(side);

    m_preview = new MarkdownPreviewWidget(images, math, this);
    m_preview->setObjectName(QStringLiteral("tutorialPreview"));
    m_preview->setStyleSheet(Theme::qss(QStringLiteral("QTextBrowser { background: @card; color: @text;"
                                                       " border-radius: 8px; }")));
    row->addWidget(m_preview, 1);

    // textChanged fires on every keystroke, so the list follows the typing.
    connect(m_search, &QLineEdit::textChanged, this, &TutorialWidget::setQuery);
    // Enter or Down in the search box moves on to the list of matches.
    connect(m_search, &QLineEdit::returnPressed, this, [this] { m_list->setFocus(); });
    // row is -1 while the list is emptied. The catalogue index comes from the stored UserRole
    // value, not from the row, because the list holds only the matches.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            showTutorial(m_list->item(row)->data(Qt::UserRole).toInt());
    });

    // Fills the list with every tutorial and shows the first one. The focus proxy sends focus
    // given to this widget on to the search box.
    setQuery(QString());
    setFocusProxy(m_search);
}

void TutorialWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs after the base handler, so focus lands once the page is visible.
    m_search->setFocus(Qt::OtherFocusReason);
}

QList<int> TutorialWidget::listedTutorials() const
{
    QList<int> shown;
    for (int i = 0; i < m_list->count(); ++i)
        shown << m_list->item(i)->data(Qt::UserRole).toInt();
    return shown;
}

void TutorialWidget::setQuery(const QString &query)
{
    m_query = query.trimmed();
    const QList<int> found = TutorialCatalog::search(m_query);
    const QList<TutorialCatalog::Tutorial> &all = TutorialCatalog::all();
    // Blocks currentRowChanged while the list is cleared and refilled, so the rows passing by do
    // not each load a tutorial. The tutorial is chosen explicitly below.
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    for (int index : found) {
        auto *item = new QListWidgetItem(all[index].title, m_list);
        item->setData(Qt::UserRole, index);
    }
    m_empty->setVisible(found.isEmpty());
    if (found.isEmpty())
        return; // the tutorial on show stays
    // The one on show stays chosen when it still matches.
    const int keep = found.contains(m_current) ? int(found.indexOf(m_current)) : 0;
    m_list->setCurrentRow(keep);
    if (found[keep] == m_current)
        markQuery();
    else
        showTutorial(found[keep]);
}

void TutorialWidget::showTutorial(int index)
{
    const QList<TutorialCatalog::Tutorial> &all = TutorialCatalog::all();
    if (index < 0 || index >= all.size())
        return;
    m_current = index;
    m_preview->setPreviewMarkdown(TutorialCatalog::previewMarkdown(all[index].markdown));
    // Scrolling to the top first means an empty query, or a word that is not found, leaves the
    // page at its start.
    m_preview->moveCursor(QTextCursor::Start);
    markQuery();
}

void TutorialWidget::markQuery()
{
    // The first place of the query's first word is selected and scrolled into view.
    const QString word = m_query.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    QTextCursor cursor(m_preview->document());
    if (!word.isEmpty())
        cursor = m_preview->document()->find(word);
    if (cursor.isNull())
        cursor = QTextCursor(m_preview->document());
    m_preview->setTextCursor(cursor);
    m_preview->ensureCursorVisible();
}
