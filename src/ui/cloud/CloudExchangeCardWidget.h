#pragma once

#include "cloud/CloudCardWidget.h"

class AppContext;

// The card "导入与导出" of the cloud page: "导入" opens the import dialog, "导出" the export dialog.
class CloudExchangeCardWidget final : public CloudCardWidget
{
    Q_OBJECT
public:
    explicit CloudExchangeCardWidget(AppContext &ctx, QWidget *parent = nullptr);

    // The card's look and texts.
    static CloudInfo cardInfo();

public Q_SLOTS:
    // Opens the export dialog (modeless, one at a time).
    void openExport();
    // Opens the import dialog (modeless, one at a time).
    void openImport();

private:
    AppContext &m_ctx;
};
