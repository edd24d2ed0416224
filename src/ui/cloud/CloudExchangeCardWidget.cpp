/*
 * Builds the import and export card. Two accent buttons are added to the action column in order,
 * import first. Each button opens its dialog through openOne, which keeps at most one dialog of
 * each kind per card.
 */
#include "cloud/CloudExchangeCardWidget.h"

#include "cloud/ExportDialog.h"
#include "cloud/ImportDialog.h"
#include "theme/Theme.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

CloudInfo CloudExchangeCardWidget::cardInfo()
{
    return {0, QStringLiteral("导入与导出"), QStringLiteral("assets/images/ic_folder.svg"),
            QStringLiteral("导入其他日记，导出 Markdown / HTML / PDF")};
}

CloudExchangeCardWidget::CloudExchangeCardWidget(AppContext &ctx, QWidget *parent)
    : CloudCardWidget(cardInfo(), parent), m_ctx(ctx)
{
    // The same name the base class sets, which its #CloudCard style sheet selects.
    setObjectName(QStringLiteral("CloudCard"));
    const auto button = [this](const QString &text, const QString &name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(36);
        b->setStyleSheet(Theme::qss(
            QStringLiteral("QPushButton { background: @accent; color: @onAccent; border: none; border-radius: 6px;"
                           " padding: 6px 16px; font-size: 14px; }")));
        actionLayout()->addWidget(b);
        return b;
    };
    connect(button(QStringLiteral("导入"), QStringLiteral("exchangeImport")), &QPushButton::clicked, this,
            &CloudExchangeCardWidget::openImport);
    connect(button(QStringLiteral("导出"), QStringLiteral("exchangeExport")), &QPushButton::clicked, this,
            &CloudExchangeCardWidget::openExport);
}

namespace {

// Brings the card's one dialog of kind D forward, or opens it (modeless, freed when closed).
template <typename D> void openOne(QWidget *card, AppContext &ctx)
{
    // findChild also finds a dialog parented to this card; once closed, the dialog is freed, so a
    // later click builds a new one.
    if (auto *existing = card->findChild<D *>()) {
        existing->raise();
        existing->activateWindow();
        return;
    }
    // Parented to the card, so the dialog also goes when the card is destroyed; show() keeps it
    // modeless.
    auto *dialog = new D(ctx, card);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

} // namespace

void CloudExchangeCardWidget::openExport()
{
    openOne<ExportDialog>(this, m_ctx);
}

void CloudExchangeCardWidget::openImport()
{
    openOne<ImportDialog>(this, m_ctx);
}
