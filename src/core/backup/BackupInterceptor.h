#pragma once

#include "backup/BaseInterceptor.h"
#include "model/Category.h"
#include "model/Json.h"
#include "model/Note.h"
#include "store/DiaryTables.h"

#include <QList>

// Writes the table dump "data.json" of every note (the live ones, then those in the trash) and
// all categories into the backup folder, and copies the pictures beside it. The tables are read
// in one read transaction, and the whole stage holds the restore lock shared, so the dump and the
// pictures are of one diary even when another process restores meanwhile.
class BackupInterceptor final : public BaseInterceptor
{
public:
    explicit BackupInterceptor(DiaryTables tables) : m_tables(tables) {}

    InterceptorResp process(const AssetItem &item, const Progress &progress) override;
    QString name() const override { return QStringLiteral("BackupInterceptor"); }
    int weight() const override { return 2; }

    // The dump object for these rows.
    static Json getTablesJson(const QList<Note> &notes, const QList<Category> &categories);

private:
    DiaryTables m_tables;
};
