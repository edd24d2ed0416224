#include "category/CategoryRouterWidget.h"

#include "category/CategoryWidget.h"
#include "store/AppDB.h"
#include "util/Errors.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CategoryRouterWidget::CategoryRouterWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CategoryRouterWidget"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    showGrid();
}

void CategoryRouterWidget::setView(QWidget *view)
{
    if (m_view) {
        layout()->removeWidget(m_view);
        m_view->deleteLater();
        m_view->hide();
    }
    m_view = view;
    layout()->addWidget(view);
    view->show();
    Q_EMIT viewChanged();
}

void CategoryRouterWidget::showGrid()
{
    ++m_jump;
    m_notePage = nullptr;
    m_wrap.reset();
    m_grid = new CategoryWidget(
        [this](const Category &category) {
            m_chosen = category;
            jumpToNoteList();
        },
        this);
    setView(m_grid);
}

void CategoryRouterWidget::jumpToNoteList()
{
    const int jump = ++m_jump;
    const Category category = m_chosen;
    AppDB::instance()
        .noteDao()
        .getByCategory(category.id)
        .then(this,
              [this, jump, category](const QList<Note> &notes) {
                  if (jump != m_jump)
                      return;
                  auto wrap = std::make_shared<NoteListWrap>();
                  wrap->titleInfo.title = category.categoryName;
                  wrap->titleInfo.type = NoteTitleInfo::CategoryList;
                  wrap->titleInfo.categoryId = category.id;
                  wrap->noteList = notes;

                  auto *page = new QWidget(this);
                  page->setObjectName(QStringLiteral("CategoryNotePage"));
                  auto *pageLayout = new QVBoxLayout(page);
                  pageLayout->setContentsMargins(0, 0, 0, 0);
                  pageLayout->setSpacing(0);

                  auto *backRow = new QWidget(page);
                  backRow->setObjectName(QStringLiteral("categoryBackRow"));
                  backRow->setAttribute(Qt::WA_StyledBackground);
                  backRow->setStyleSheet(
                      QStringLiteral("#categoryBackRow { background: #F7F7F7; border-bottom: 1px solid #ececec; }"
                                     "QPushButton { border: none; background: transparent; color: #7948EA;"
                                     "  font-size: 14px; padding: 6px 10px; border-radius: 6px; }"
                                     "QPushButton:hover { background: #efe9fd; }"));
                  auto *rowLayout = new QHBoxLayout(backRow);
                  rowLayout->setContentsMargins(12, 4, 12, 4);
                  auto *back = new QPushButton(QStringLiteral("‹ 所有分类"), backRow);
                  back->setObjectName(QStringLiteral("categoryBackButton"));
                  back->setCursor(Qt::PointingHandCursor);
                  back->setToolTip(QStringLiteral("返回分类"));
                  connect(back, &QPushButton::clicked, this, &CategoryRouterWidget::showGrid);
                  rowLayout->addWidget(back);
                  rowLayout->addStretch(1);
                  pageLayout->addWidget(backRow);

                  // TODO note page
                  pageLayout->addWidget(new QLabel(category.categoryName, page), 1);

                  m_grid = nullptr;
                  m_wrap = wrap;
                  m_notePage = page;
                  setView(page);
              })
        .onFailed(this, [](const QException &e) {
            qInfo().noquote() << "load category notes failed = " + errorMessage(e);
        });
}
