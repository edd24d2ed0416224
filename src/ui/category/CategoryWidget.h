#pragma once

#include "model/Category.h"
#include "state/UiContext.h"

#include <QFuture>
#include <QList>
#include <QWidget>

#include <functional>

class CategoryCardWidget;
class CardGridLayout;
class QLabel;
class QMouseEvent;
class QStackedLayout;
class SpinnerWidget;

// The grid of category cards with its header, the card menu and the three dialogs.
class CategoryWidget final : public QWidget
{
    Q_OBJECT
public:
    using ChooseAction = std::function<void(const Category &)>;

    CategoryWidget(const UiContext &ui, ChooseAction onChoose, QWidget *parent = nullptr);

    // Loads the categories, creating the default category when there are none, and redraws.
    void initData();
    void showCreateDialog();
    // The edit dialog of the card at `index`, filled with that category's texts.
    void showUpdateDialog(int index);
    void showChangeCoverDialog(const Category &category);
    // Sets the cover of the category `id`: an address is kept as it is, a file is copied into the
    // picture folder first. Yields false (and changes nothing) when the file cannot be copied.
    QFuture<bool> changeCover(int64_t id, const QString &pathOrAddress);
    void deleteCategory(int index);

    bool isLoaded() const { return m_loaded; }
    const QList<Category> &categories() const { return m_categories; }
    const QList<CategoryCardWidget *> &cards() const { return m_cards; }
    QString headerText() const;

Q_SIGNALS:
    // After every redraw of the grid.
    void redrawn();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    UiContext m_ui;
    void redraw();
    void updateHeader();
    void replaceCategory(const Category &category);
    int indexOf(int64_t id) const;
    void onCardPressed(CategoryCardWidget *card, QMouseEvent *event);

    ChooseAction m_onChoose;
    QList<Category> m_categories;
    QList<CategoryCardWidget *> m_cards;
    bool m_loaded = false;
    std::function<void()> m_refreshHeader;

    QStackedLayout *m_stack;
    SpinnerWidget *m_spinner;
    QWidget *m_content;
    QLabel *m_header;
    QWidget *m_gridHost;
    CardGridLayout *m_grid;
};
