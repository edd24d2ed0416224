#pragma once

#include "backup/BaseInterceptor.h"

// Replaces both tables and the assets folder from an unpacked archive, or only the tables from
// a bare dump. The whole dump is read and checked before anything changes; the two tables are
// replaced in one transaction, and the pictures are swapped in inside it, so a restore either
// completes or leaves tables and pictures as they were.
class RestoreInterceptor final : public BaseInterceptor
{
public:
    enum class Source {
        UnpackedArchive, // unzipPath/backup/data.json and unzipPath/backup/files
        BareDump,        // localPath is a data.json; the pictures stay untouched
    };

    explicit RestoreInterceptor(Source source = Source::UnpackedArchive) : m_source(source) {}

    InterceptorResp process(const AssetItem &item, const Progress &progress) override;
    QString name() const override { return QStringLiteral("RestoreInterceptor"); }
    int weight() const override { return 3; }

    // Reads and checks the dump at `dumpPath`, then replaces the tables it holds (and, when
    // `filesPath` is not empty, the assets folder at `assetPath` by it).
    static void restore(const QString &dumpPath, const QString &filesPath, const QString &assetPath,
                        const Progress &progress = {});

private:
    Source m_source;
};
