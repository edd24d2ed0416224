#pragma once

#include "exchange/ExportWriter.h"
#include "print/NoteHtml.h"

#include <QDate>
#include <QPainter>
#include <QRectF>
#include <QSaveFile>

#include <memory>

class QPdfWriter;

// A PDF book through Qt's own printing: a title page with the range, then the notes oldest first
// under dated headings, pictures scaled to the page width, a page number under every page but the
// first. The notes are laid out a month at a time (each month starts a page), and a picture is
// read only while its page is drawn, so a long range never sits in memory whole. Fonts are
// embedded by the PDF writer; CJK text takes the first CJK family installed.
class PdfBookWriter final : public ExportWriter
{
public:
    PdfBookWriter();
    ~PdfBookWriter() override;
    Q_DISABLE_COPY_MOVE(PdfBookWriter)

    void begin(const ExportRequest &request, int noteCount) override;
    void add(const Note &note) override;
    ExportSummary finish() override;

    // The most notes laid out at once.
    static constexpr int notesPerPart = 40;

private:
    void drawTitlePage(const ExportRequest &request, int noteCount);
    // Lays out the notes gathered so far and draws their pages.
    void drawPart();
    void drawPageNumber();

    std::unique_ptr<QSaveFile> m_file;
    std::unique_ptr<QPdfWriter> m_pdf;
    QPainter m_painter;
    QRectF m_body;   // where the text goes, in the painter's coordinates
    QRectF m_footer; // where the page number goes
    int m_page = 0;
    QDate m_day;
    QDate m_partMonth;
    int m_partNotes = 0;
    QString m_part;
    NoteHtml::Pictures m_partPictures;
    ExportSummary m_summary;
};
