#pragma once

#include "exchange/ExportNames.h"
#include "exchange/ExportPictures.h"
#include "exchange/ExportWriter.h"

#include <QHash>
#include <QTemporaryDir>
#include <QTimeZone>

#include <memory>

// A folder of Markdown files: YEAR/"YYYY-MM-DD HHmm title.md" per note (NoteMarkdownFile), and the
// pictures the notes show copied once each into assets/, linked as "../assets/NAME". The folder is
// written beside the destination under a hidden name and renamed to it at the end; the destination
// must not exist yet or be an empty folder.
class MarkdownFolderWriter final : public ExportWriter
{
public:
    MarkdownFolderWriter() = default;
    Q_DISABLE_COPY_MOVE(MarkdownFolderWriter)

    void begin(const ExportRequest &request, int noteCount) override;
    void add(const Note &note) override;
    ExportSummary finish() override;

    // The link a note file uses for the picture `name` of assets/ (blanks, brackets and the like
    // percent-encoded so the link stays one Markdown token).
    static QString linkTo(const QString &name);

private:
    QString m_destination;
    std::unique_ptr<QTemporaryDir> m_staging;
    QHash<QString, ExportNames::Folder> m_years;
    ExportNames::Folder m_assets;
    QHash<QString, QString> m_copied; // source file → name in assets/
    ExportPictures::Files m_files;
    QTimeZone m_zone;
    ExportSummary m_summary;
};
