/*
 * Lays out the cloud page: a heading above a vertically scrolling grid of cards, one
 * CloudItemRouteWidget per entry of CloudInfo::cards(), followed by an exchange card. The only
 * card signal passed out of the page is the sync card's conflict request.
 */
#include "cloud/CloudWidget.h"

#include "cloud/CloudExchangeCardWidget.h"
#include "cloud/CloudInfo.h"
#include "cloud/CloudItemRouteWidget.h"
#include "cloud/CloudSyncItemWidget.h"
#include "controls/CardGridLayout.h"
#include "theme/Theme.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

CloudWidget::CloudWidget(AppContext &ctx, QWidget *parent, SyncRunner *sync) : QWidget(parent)
{
    setObjectName(QStringLiteral("CloudWidget"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(Theme::qss(QStringLiteral("#CloudWidget { background: @pageBackground; }")));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(45, 60, 45, 0);
    layout->setSpacing(0);

    auto *heading = new QLabel(QStringLiteral("云中心"), this);
    heading->setObjectName(QStringLiteral("cloudHeading"));
    QFont f = heading->font();
    f.setPixelSize(24);
    heading->setFont(f);
    layout->addWidget(heading);
    layout->addSpacing(50);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both the scroll area and its viewport child are made transparent, so the page background set
    // above shows through.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_grid = new QWidget;
    // The grid uses the class constants: cells at most 375 wide and 296 high, with 20 between them
    // in both directions.
    m_layout = new CardGridLayout(maxCellWidth, cellHeight, cellSpacing, cellSpacing, m_grid,
                                  CardGridLayout::Columns::WholeCells);
    const int inset = 4; // room for the card shadows at the edges
    m_layout->setContentsMargins(inset, inset, inset, inset);
    for (const CloudInfo &info : CloudInfo::cards()) {
        m_cells.append(new CloudItemRouteWidget(ctx, info, m_grid, sync));
        // Only the cell whose card is a CloudSyncItemWidget gets this connection; the page signal
        // takes no arguments, so Qt drops the search text.
        if (auto *card = qobject_cast<CloudSyncItemWidget *>(m_cells.last()->card()))
            connect(card, &CloudSyncItemWidget::conflictsRequested, this, &CloudWidget::conflictsRequested);
        m_layout->addWidget(m_cells.last());
    }
    // The exchange card is added to the layout but not to m_cells, so cells() lists only the route
    // cells.
    m_layout->addWidget(new CloudExchangeCardWidget(ctx, m_grid));
    scroll->setWidget(m_grid);
    layout->addWidget(scroll, 1);
}

int CloudWidget::columnCount() const
{
    // Read from the layout each time, so the answer follows the current width.
    return m_layout->columnCount();
}
