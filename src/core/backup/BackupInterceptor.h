#pragma once

#include "backup/BaseInterceptor.h"
#include "model/Category.h"
#include "model/Json.h"
#include "model/Note.h"

#include <QList>

// Writes the table dump "data.json" of the live notes and all categories into the backup folder.
class BackupInterceptor final : public BaseInterceptor
{
public:
    InterceptorResp process(const AssetItem &item, const Progress &progress) override;
    QString name() const override { return QStringLiteral("BackupInterceptor"); }

    // The dump object for these rows.
    static Json getTablesJson(const QList<Note> &notes, const QList<Category> &categories);
};
