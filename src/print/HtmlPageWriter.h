#pragma once

#include "exchange/ExportWriter.h"

#include <QDate>
#include <QSaveFile>
#include <QSet>

#include <memory>

// One self-contained XHTML page: a cover with the range, then the notes oldest first under dated
// headings, their pictures embedded as data: addresses. Written through a QSaveFile, so the file
// appears only when finished.
class HtmlPageWriter final : public ExportWriter
{
public:
    HtmlPageWriter() = default;
    Q_DISABLE_COPY_MOVE(HtmlPageWriter)

    void begin(const ExportRequest &request, int noteCount) override;
    void add(const Note &note) override;
    ExportSummary finish() override;

private:
    void write(const QString &text);
    void write(const QByteArray &bytes);

    std::unique_ptr<QSaveFile> m_file;
    QDate m_day;
    QSet<QString> m_embedded; // picture files

    ExportSummary m_summary;
};
