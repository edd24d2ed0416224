#include "print/PdfBookWriter.h"

#include "base/Errors.h"
#include "print/ExportWriters.h"

#include <QAbstractTextDocumentLayout>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPdfWriter>
#include <QTextDocument>
#include <QUrl>

namespace {

// Device pixels per inch of the book: the units of the layout (96, as on a screen, so picture
// sizes read naturally); text and pictures are drawn at full resolution whatever it is.
constexpr int resolution = 96;

// The book's fonts, as the page's style sheet names them: WenQuanYi before Noto CJK. Qt names each
// embedded glyph by the lowest code point that shows it, and Noto CJK draws the Kangxi radicals
// (U+2F00…) with the glyphs of the common characters, so text copied or searched in a book set in
// Noto would read "⽇" for "日".
QStringList bookFamilies()
{
    return {QStringLiteral("MiSans"), QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
            QStringLiteral("Noto Sans")};
}

QFont bookFont(qreal points)
{
    QFont font;
    font.setFamilies(bookFamilies());
    font.setPointSizeF(points);
    return font;
}

// The size a picture file shows at, upright, or an empty size when it cannot be read.
QSize uprightSize(const QString &file)
{
    QImageReader reader(file);
    QSize size = reader.size();
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    return size;
}

// One part of the book. Its pictures ("picture:N") are read from their files, scaled, each time a
// page draws them, and kept nowhere.
class BookPart final : public QTextDocument
{
public:
    BookPart(const QStringList &files, const QList<QSize> &sizes) : m_files(files), m_sizes(sizes) {}

protected:
    QVariant loadResource(int type, const QUrl &name) override
    {
        if (type != QTextDocument::ImageResource || name.scheme() != QLatin1String("picture"))
            return {}; // a book never reaches outside the diary
        bool ok = false;
        const int n = name.path().toInt(&ok);
        if (!ok || n < 0 || n >= m_files.size())
            return {};
        QImageReader reader(m_files[n]);
        reader.setAutoTransform(true);
        // Twice the shown size (about 190 dpi), never more than the picture has.
        QSize target = m_sizes[n] * 2;
        const QSize natural = uprightSize(m_files[n]);
        if (target.width() > natural.width())
            target = natural;
        if (reader.transformation() & QImageIOHandler::TransformationRotate90)
            target.transpose();
        reader.setScaledSize(target);
        return reader.read();
    }

private:
    QStringList m_files;
    QList<QSize> m_sizes;
};

} // namespace

PdfBookWriter::PdfBookWriter() = default;

PdfBookWriter::~PdfBookWriter()
{
    if (m_painter.isActive())
        m_painter.end();
}

void PdfBookWriter::begin(const ExportRequest &request, int noteCount)
{
    m_summary = {};
    m_summary.path = QFileInfo(request.destination).absoluteFilePath();
    m_file = ExportWriters::openFile(m_summary.path);
    m_pdf = std::make_unique<QPdfWriter>(m_file.get());
    m_pdf->setResolution(resolution);
    m_pdf->setPageSize(QPageSize(request.page == ExportRequest::Page::Letter ? QPageSize::Letter : QPageSize::A4));
    m_pdf->setPageMargins(QMarginsF(18, 18, 18, 12), QPageLayout::Millimeter);
    m_pdf->setTitle(QStringLiteral("Orvalen 日记 · %1").arg(request.rangeText()));
    m_pdf->setCreator(QStringLiteral("Orvalen"));
    if (!m_painter.begin(m_pdf.get()))
        throw FileError(QStringLiteral("无法开始 PDF：%1").arg(m_summary.path));
    const QRectF page(QPointF(0, 0), QSizeF(m_pdf->width(), m_pdf->height()));
    const qreal footer = resolution * 0.4;
    m_body = page.adjusted(0, 0, 0, -footer);
    m_footer = QRectF(0, page.bottom() - footer * 0.7, page.width(), footer * 0.7);
    drawTitlePage(request, noteCount);
}

void PdfBookWriter::drawTitlePage(const ExportRequest &request, int noteCount)
{
    m_painter.save();
    QRectF line(m_body.left(), m_body.top() + m_body.height() * 0.3, m_body.width(), resolution);
    m_painter.setFont(bookFont(28));
    m_painter.drawText(line, Qt::AlignCenter, QStringLiteral("Orvalen 日记"));
    m_painter.setFont(bookFont(14));
    line.translate(0, resolution);
    m_painter.drawText(line, Qt::AlignCenter, request.rangeText());
    line.translate(0, resolution * 0.5);
    m_painter.drawText(line, Qt::AlignCenter, QStringLiteral("共 %1 篇").arg(noteCount));
    m_painter.restore();
    m_page = 1;
}

void PdfBookWriter::add(const Note &note)
{
    const QDate day = QDateTime::fromMSecsSinceEpoch(note.time).date();
    const QDate month(day.year(), day.month(), 1);
    if (m_partNotes > 0 && (month != m_partMonth || m_partNotes >= notesPerPart))
        drawPart();
    m_partMonth = month;
    m_part += NoteHtml::sectionOf(note, &m_day, &m_partPictures);
    ++m_partNotes;
    ++m_summary.notes;
}

void PdfBookWriter::drawPart()
{
    // Each picture gets the size it shows at: its own, or less to fit the page.
    QList<QSize> sizes;
    const QSizeF room(m_body.width() - 8, m_body.height() * 0.85);
    QString html = m_part;
    const QString prefix = QStringLiteral("src=\"%1").arg(NoteHtml::pictureToken(0).chopped(1));
    for (int n = 0; n < m_partPictures.files.size(); ++n) {
        QSize size = uprightSize(m_partPictures.files[n]);
        if (size.isEmpty()) {
            ++m_summary.missingPictures;
            size = QSize(1, 1);
        } else {
            ++m_summary.pictures;
        }
        if (size.width() > room.width() || size.height() > room.height())
            size = size.scaled(room.toSize(), Qt::KeepAspectRatio);
        sizes << size;
        html.replace(prefix + QString::number(n) + QLatin1Char('"'),
                     QStringLiteral("src=\"picture:%1\" width=\"%2\" height=\"%3\"")
                         .arg(n)
                         .arg(size.width())
                         .arg(size.height()));
    }
    m_summary.missingPictures += m_partPictures.missing;

    BookPart document(m_partPictures.files, sizes);
    document.setUndoRedoEnabled(false);
    document.documentLayout()->setPaintDevice(m_pdf.get());
    document.setDefaultFont(bookFont(10.5));
    document.setDefaultStyleSheet(NoteHtml::styleSheet());
    document.setDocumentMargin(0);
    document.setPageSize(m_body.size());
    document.setHtml(QStringLiteral("<html><body>") + html + QStringLiteral("</body></html>"));
    const int pages = document.pageCount();
    for (int p = 0; p < pages; ++p) {
        if (!m_pdf->newPage())
            throw FileError(QStringLiteral("无法写入 %1").arg(m_summary.path));
        ++m_page;
        m_painter.save();
        m_painter.translate(m_body.left(), m_body.top() - p * m_body.height());
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(0, p * m_body.height(), m_body.width(), m_body.height());
        m_painter.setClipRect(context.clip);
        document.documentLayout()->draw(&m_painter, context);
        m_painter.restore();
        drawPageNumber();
    }
    m_part.clear();
    m_partPictures = {};
    m_partNotes = 0;
}

void PdfBookWriter::drawPageNumber()
{
    m_painter.save();
    m_painter.setFont(bookFont(9));
    m_painter.drawText(m_footer, Qt::AlignHCenter | Qt::AlignBottom, QString::number(m_page));
    m_painter.restore();
}

ExportSummary PdfBookWriter::finish()
{
    if (m_partNotes > 0)
        drawPart();
    m_painter.end();
    if (!m_file->commit())
        throw FileError(QStringLiteral("无法写入 %1：%2").arg(m_summary.path, m_file->errorString()));
    return m_summary;
}
