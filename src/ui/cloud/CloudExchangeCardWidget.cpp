#include "cloud/CloudExchangeCardWidget.h"

#include "cloud/ExportDialog.h"
#include "theme/Theme.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

CloudInfo CloudExchangeCardWidget::cardInfo()
{
    return {0, QStringLiteral("导入与导出"), QStringLiteral("assets/images/ic_folder.svg"),
            QStringLiteral("导出为 Markdown、HTML 或 PDF")};
}

CloudExchangeCardWidget::CloudExchangeCardWidget(AppContext &ctx, QWidget *parent)
    : CloudCardWidget(cardInfo(), parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("CloudCard"));
    auto *exportButton = new QPushButton(QStringLiteral("导出"), this);
    exportButton->setObjectName(QStringLiteral("exchangeExport"));
    exportButton->setCursor(Qt::PointingHandCursor);
    exportButton->setMinimumHeight(36);
    exportButton->setStyleSheet(Theme::qss(
        QStringLiteral("QPushButton { background: @accent; color: @onAccent; border: none; border-radius: 6px;"
                       " padding: 6px 16px; font-size: 14px; }")));
    connect(exportButton, &QPushButton::clicked, this, &CloudExchangeCardWidget::openExport);
    actionLayout()->addWidget(exportButton);
}

void CloudExchangeCardWidget::openExport()
{
    auto *existing = findChild<ExportDialog *>();
    if (existing) {
        existing->raise();
        existing->activateWindow();
        return;
    }
    auto *dialog = new ExportDialog(m_ctx, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}
