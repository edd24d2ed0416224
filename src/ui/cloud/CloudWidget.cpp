#include "cloud/CloudWidget.h"

#include "cloud/CloudInfo.h"
#include "cloud/CloudItemRouteWidget.h"
#include "shell/ThemeUtil.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

int columnsFor(int width)
{
    const int span = CloudWidget::maxCellWidth + CloudWidget::cellSpacing;
    return qMax(1, (width + span - 1) / span);
}

// Lays the cells of `grid` out in rows whenever its width changes.
class GridLayouter final : public QObject
{
public:
    GridLayouter(QWidget *grid, const QList<CloudItemRouteWidget *> *cells) : QObject(grid), m_grid(grid), m_cells(cells)
    {
        grid->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_grid && event->type() == QEvent::Resize)
            place();
        return false;
    }

    void place()
    {
        const int inset = 4; // room for the card shadows at the edges
        const int width = m_grid->width() - 2 * inset;
        const int columns = columnsFor(width);
        const int cellWidth =
            qMin(CloudWidget::maxCellWidth, (width - CloudWidget::cellSpacing * (columns - 1)) / columns);
        int rows = 0;
        for (int i = 0; i < m_cells->size(); ++i) {
            const int row = i / columns;
            const int col = i % columns;
            m_cells->at(i)->setGeometry(inset + col * (cellWidth + CloudWidget::cellSpacing),
                                        inset + row * (CloudWidget::cellHeight + CloudWidget::cellSpacing), cellWidth,
                                        CloudWidget::cellHeight);
            rows = row + 1;
        }
        m_grid->setMinimumHeight(rows * CloudWidget::cellHeight + qMax(0, rows - 1) * CloudWidget::cellSpacing +
                                 2 * inset);
    }

private:
    QWidget *m_grid;
    const QList<CloudItemRouteWidget *> *m_cells;
};

} // namespace

CloudWidget::CloudWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CloudWidget"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#CloudWidget { background: %1; }").arg(QColor(ThemeUtil::pageGrey).name()));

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
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_grid = new QWidget;
    for (const CloudInfo &info : CloudInfo::cards())
        m_cells.append(new CloudItemRouteWidget(info, m_grid));
    new GridLayouter(m_grid, &m_cells);
    scroll->setWidget(m_grid);
    layout->addWidget(scroll, 1);
}

int CloudWidget::columnCount() const { return columnsFor(m_grid->width() - 8); }
