/*
 * Shows the categories as a grid of cards under a header that counts them, with a spinner in front
 * until the first load arrives, and runs the create, edit, change-cover and delete actions against
 * the category store. m_categories and m_cards stay parallel: redraw rebuilds every card from the
 * list, while replaceCategory updates one card in place. Store calls are asynchronous, so each
 * callback that runs later holds a category id, looks up its current index again with indexOf, and
 * does nothing when the category has gone. A chosen card is reported through the ChooseAction
 * given to the constructor.
 */
#include "category/CategoryWidget.h"

#include "app/AppContext.h"
#include "base/DiaryLog.h"
#include "base/Errors.h"
#include "category/CategoryCardWidget.h"
#include "category/CategoryDialogUtil.h"
#include "category/CategoryMenuUtil.h"
#include "category/SpinnerWidget.h"
#include "controls/CardGridLayout.h"
#include "controls/IconButton.h"
#include "image/AppImage.h"
#include "notetext/PictureUtil.h"
#include "paths/AppPath.h"
#include "store/CategoryDao.h"
#include "store/NoteDao.h"
#include "theme/Theme.h"

#include <QDebug>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int cardGapX = 21;
constexpr int cardGapY = 30;

// Logs the name of the failed step followed by the error's message.
void logFailure(const char *what, const QException &e)
{
    qInfo().noquote() << QString::fromLatin1(what) + QStringLiteral(" failed = ") + errorMessage(e);
}

// Keeps a one-line label's text elided to its width.
class ElideFilter final : public QObject
{
public:
    // Parented to the label, so the filter is deleted along with it.
    ElideFilter(QLabel *label, std::function<QString()> text) : QObject(label), m_label(label), m_text(std::move(text))
    {
    }
    void apply()
    {
        // The text is fetched anew on every call, so a changed count shows up on the next apply.
        const QString full = m_text();
        m_label->setText(m_label->fontMetrics().elidedText(full, Qt::ElideRight, m_label->width()));
        // The tooltip carries the full text only when eliding cut something off.
        m_label->setToolTip(m_label->text() == full ? QString() : full);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_label && event->type() == QEvent::Resize)
            apply();
        // Returning false lets the label handle its own resize as usual.
        return false;
    }

private:
    QLabel *m_label;
    std::function<QString()> m_text;
};

} // namespace

CategoryWidget::CategoryWidget(const UiContext &ui, ChooseAction onChoose, QWidget *parent)
    : QWidget(parent), m_ui(ui), m_onChoose(std::move(onChoose))
{
    setObjectName(QStringLiteral("CategoryWidget"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(Theme::qss(QStringLiteral("#CategoryWidget { background: @pageBackground; }")));

    // Page 0 holds the spinner, page 1 the header and the grid; redraw switches between them.
    m_stack = new QStackedLayout(this);

    auto *spinnerPage = new QWidget(this);
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    m_spinner = new SpinnerWidget(spinnerPage);
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(spinnerPage);

    m_content = new QWidget(this);
    auto *contentLayout = new QVBoxLayout(m_content);
    contentLayout->setContentsMargins(43, 60, 48, 0);
    contentLayout->setSpacing(0);

    auto *headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(0, 0, 45, 0);
    headerRow->setSpacing(0);
    m_header = new QLabel(m_content);
    m_header->setObjectName(QStringLiteral("categoryHeader"));
    QFont headerFont = m_header->font();
    headerFont.setPixelSize(24);
    headerFont.setWeight(QFont::DemiBold);
    m_header->setFont(headerFont);
    // The ignored horizontal policy lets the header become narrower than its text, which the elide
    // filter then shortens with an ellipsis.
    m_header->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_header->setStyleSheet(Theme::qss(QStringLiteral("color: @text;")));
    auto *elide = new ElideFilter(m_header, [this] { return headerText(); });
    m_header->installEventFilter(elide);
    // updateHeader calls this to elide the header again after the count or the width changes.
    m_refreshHeader = [elide] { elide->apply(); };
    headerRow->addWidget(m_header, 1);
    auto *add = new IconButton(QStringLiteral("assets/images/ic_add.svg"), QSize(30, 30), m_content);
    add->setObjectName(QStringLiteral("addCategoryButton"));
    add->setToolTip(QStringLiteral("新增"));
    connect(add, &QAbstractButton::clicked, this, &CategoryWidget::showCreateDialog);
    headerRow->addWidget(add);
    headerRow->addSpacing(40);
    contentLayout->addLayout(headerRow);
    contentLayout->addSpacing(50);

    auto *scroll = new QScrollArea(m_content);
    scroll->setObjectName(QStringLiteral("categoryScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, #categoryGrid { background: transparent; }"));
    m_gridHost = new QWidget(scroll);
    m_gridHost->setObjectName(QStringLiteral("categoryGrid"));
    m_grid = new CardGridLayout(CategoryCardWidget::maxCardWidth, CategoryCardWidget::cardHeight, cardGapX, cardGapY,
                                m_gridHost);
    m_grid->setContentsMargins(0, 0, 0, 30);
    scroll->setWidget(m_gridHost);
    contentLayout->addWidget(scroll, 1);
    m_stack->addWidget(m_content);

    // Starts on the spinner page; it stays there if the load fails, because only a successful load
    // sets m_loaded and redraws.
    m_stack->setCurrentIndex(0);
    initData();
}

QString CategoryWidget::headerText() const
{
    return QStringLiteral("所有分类 ") + QString::number(m_categories.size());
}

void CategoryWidget::initData()
{
    m_ui.app.categories()
        .getAllOrCreateDefault()
        .then(this,
              [this](const QList<Category> &list) {
                  m_categories = list;
                  m_loaded = true;
                  redraw();
              })
        .onFailed(this, [](const QException &e) { logFailure("load categories", e); });
}

void CategoryWidget::redraw()
{
    // Every card is deleted and rebuilt from m_categories, so card order matches list order and
    // index i in one names index i in the other.
    qDeleteAll(m_cards);
    m_cards.clear();
    for (const Category &category : std::as_const(m_categories)) {
        auto *card = new CategoryCardWidget(m_ui.images, category, m_gridHost);
        // The card is the sender, so deleting it in the next redraw also drops these connections;
        // the category is read from the card when chosen, which picks up in-place updates from
        // replaceCategory.
        connect(card, &CategoryCardWidget::chosen, this, [this, card] {
            if (m_onChoose)
                m_onChoose(card->category());
        });
        connect(card, &CategoryCardWidget::pressed, this,
                [this, card](QMouseEvent *event) { onCardPressed(card, event); });
        m_grid->addWidget(card);
        m_cards.append(card);
    }
    updateHeader();
    // The spinner shows only until the first load has arrived; an emptied grid stays a grid.
    m_stack->setCurrentWidget(m_loaded ? m_content : m_stack->widget(0));
    Q_EMIT redrawn();
}

void CategoryWidget::updateHeader()
{
    m_refreshHeader();
}

void CategoryWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateHeader();
}

// Linear search by id; -1 when the id is not in the list, which callers use to skip work for a
// category deleted in the meantime.
int CategoryWidget::indexOf(int64_t id) const
{
    for (int i = 0; i < m_categories.size(); ++i) {
        if (m_categories[i].id == id)
            return i;
    }
    return -1;
}

void CategoryWidget::replaceCategory(const Category &category)
{
    const int index = indexOf(category.id);
    if (index < 0)
        return;
    m_categories[index] = category;
    // Updates the one matching card in place instead of rebuilding the grid, and only when a card
    // exists at that index.
    if (index < m_cards.size())
        m_cards[index]->setCategory(category);
    Q_EMIT redrawn();
}

void CategoryWidget::onCardPressed(CategoryCardWidget *card, QMouseEvent *event)
{
    const int64_t id = card->category().id;
    // The menu callback holds the id rather than the card or an index, since the list can change
    // while the menu is open; the index is looked up again when an entry is picked.
    CategoryMenuUtil::showOperationMenu(this, event->globalPosition().toPoint(), event, [this, id](int value) {
        const int index = indexOf(id);
        if (index < 0)
            return;
        switch (value) {
        case CategoryMenuUtil::Delete:
            deleteCategory(index);
            break;
        case CategoryMenuUtil::Edit:
            qInfo().noquote() << "update currentIndex = " + QString::number(index);
            showUpdateDialog(index);
            break;
        case CategoryMenuUtil::ChangeCover:
            showChangeCoverDialog(m_categories[index]);
            break;
        default:
            break;
        }
    });
}

void CategoryWidget::deleteCategory(int index)
{
    if (index < 0 || index >= m_categories.size())
        return;
    qInfo().noquote() << "delete currentIndex = " + QString::number(index);
    const int64_t id = m_categories[index].id;
    m_ui.app.categories()
        .remove(id)
        .then(this,
              [this, id] {
                  // The index is found again after the remove succeeds, because other changes may
                  // have shifted or removed the entry while the call was pending; the grid is
                  // redrawn either way. On failure the list is left as it was.
                  const int at = indexOf(id);
                  if (at >= 0)
                      m_categories.removeAt(at);
                  redraw();
              })
        .onFailed(this, [](const QException &e) { logFailure("delete category", e); });
}

void CategoryWidget::showCreateDialog()
{
    CategoryDialogUtil::createCategoryDialog(
        this, QString(), QString(), [this](const QString &name, const QString &desc) {
            Category category;
            category.categoryName = name;
            category.categoryDesc = desc;
            // Only after the insert succeeds is the new category put first in the list and the
            // grid rebuilt; a failed future keeps the dialog open with what was typed.
            return m_ui.app.categories().insert(category).then(this, [this, category] {
                m_categories.prepend(category);
                redraw();
            });
        });
}

void CategoryWidget::showUpdateDialog(int index)
{
    if (index < 0 || index >= m_categories.size())
        return;
    const Category original = m_categories[index];
    CategoryDialogUtil::createUpdateDialog(
        this, original.categoryName, original.categoryDesc,
        [this, id = original.id](const QString &name, const QString &desc) -> QFuture<void> {
            const int at = indexOf(id);
            if (at < 0)
                return QtFuture::makeReadyFuture();
            // The card keeps its texts until the row is written.
            Category edited = m_categories[at];
            edited.categoryName = name;
            edited.categoryDesc = desc;
            return m_ui.app.categories().update(edited).then(this, [this, edited] { replaceCategory(edited); });
        });
}

void CategoryWidget::showChangeCoverDialog(const Category &category)
{
    CategoryDialogUtil::selectPictureDialog(
        this, [this, id = category.id](const QString &text) { return changeCover(id, text); });
}

QFuture<bool> CategoryWidget::changeCover(int64_t id, const QString &pathOrAddress)
{
    // Shared by the address and file paths, it yields false only when the category is gone. It
    // starts the store write without waiting for it, updates the card at once, and only logs a
    // failed write.
    auto apply = [this, id](const QString &cover) {
        const int at = indexOf(id);
        if (at < 0)
            return false;
        Category changed = m_categories[at];
        changed.categoryCover = cover;
        m_ui.app.categories().update(changed).onFailed([](const QException &e) { logFailure("update cover", e); });
        replaceCategory(changed);
        return true;
    };
    const QString text = pathOrAddress.trimmed();
    // Blank or whitespace-only input yields false at once, so the dialog stays open.
    if (text.isEmpty())
        return QtFuture::makeReadyFuture(false);
    if (AppImage::isNetwork(text))
        return QtFuture::makeReadyFuture(apply(text));
    // A file address or an "assets:///" reference names a file on this disk too.
    const QString source =
        text.startsWith(QLatin1String("file:")) ? QUrl(text).toLocalFile() : AppPath::resolveAssetPath(text);
    // A file of the same name but other content already in the picture folder is kept: the
    // copy then gets a name of its own.
    return PictureUtil::storePictureAsync(source)
        .then(this,
              [source, apply](const QString &reference) {
                  // The stored reference is resolved back to a path, and that path, not the
                  // reference, becomes the cover.
                  const QString target = AppPath::resolveAssetPath(reference);
                  qCInfo(lcDiary).noquote() << "copy " + source + " to " + target;
                  return apply(target);
              })
        .onFailed(this, [](const QException &e) {
            // A failed copy yields false and leaves the category unchanged.
            logFailure("copy cover", e);
            return false;
        });
}
