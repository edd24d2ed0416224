#pragma once

#include <QList>
#include <QWidget>

class AppContext;
class CardGridLayout;
class CloudItemRouteWidget;
class SyncRunner;

// Page 3, "云中心": the cards for local archives and for WebDAV in a grid whose cells are at
// most 375 wide and 296 high (room for a card's status and option rows), as many per row as fit.
class CloudWidget final : public QWidget
{
    Q_OBJECT
public:
    // The cards run their jobs on `ctx`'s job runner, network manager and store; the sync card drives
    // `sync` when given, else a runner of its own.
    explicit CloudWidget(AppContext &ctx, QWidget *parent = nullptr, SyncRunner *sync = nullptr);

    const QList<CloudItemRouteWidget *> &cells() const { return m_cells; }
    // The number of cards per row at the current width.
    int columnCount() const;

    static constexpr int maxCellWidth = 375;
    static constexpr int cellHeight = 296;
    static constexpr int cellSpacing = 20;

Q_SIGNALS:
    // The sync card's "查看冲突": the window lists the conflict copies.
    void conflictsRequested();

private:
    QWidget *m_grid;
    CardGridLayout *m_layout;
    QList<CloudItemRouteWidget *> m_cells;
};
