/*
 * Collects a date range, category, trash flag, format, page size and destination into an
 * ExportRequest, starts NoteExport on it and follows the returned future with m_watcher.
 * setRunning locks the choices while a run lasts, and updateChoices enables the date and page
 * fields only when they apply. The watcher's finished signal leads to finished(), which tells a
 * cancel, a failure and a completed export apart, writes the outcome into the result label and
 * emits exportEnded. setNextDestination presets the next destination, which is used instead of a
 * file dialog.
 */
#include "cloud/ExportDialog.h"

#include "app/AppContext.h"
#include "base/Clock.h"
#include "base/Errors.h"
#include "cloud/CloudDialogUtil.h"
#include "exchange/NoteExport.h"
#include "paths/AppPath.h"
#include "print/ExportWriters.h"
#include "store/CategoryDao.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Used once by the next chooseDestination and then cleared.
std::optional<QString> g_nextDestination;

// These values are the button ids in m_range and must stay in the order of the names list below.
enum RangeChoice { All, ThisYear, LastMonth, Custom };

} // namespace

void ExportDialog::setNextDestination(std::optional<QString> path)
{
    g_nextDestination = std::move(path);
}

ExportDialog::ExportDialog(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("exportDialog"));
    setWindowTitle(QStringLiteral("导出日记"));
    setMinimumWidth(460);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);

    auto *ranges = new QHBoxLayout;
    m_range = new QButtonGroup(this);
    const QStringList names{QStringLiteral("全部"), QStringLiteral("今年"), QStringLiteral("上个月"),
                            QStringLiteral("自定义")};
    for (int i = 0; i < names.size(); ++i) {
        auto *button = new QRadioButton(names[i], this);
        button->setObjectName(QStringLiteral("exportRange%1").arg(i));
        // The id i is the RangeChoice value that request() and updateChoices compare against.
        m_range->addButton(button, i);
        ranges->addWidget(button);
    }
    m_range->button(All)->setChecked(true);
    form->addRow(QStringLiteral("范围"), ranges);

    const QDate today = Clock::now().date();
    // The custom range starts out as 1 January of the current year to today.
    m_from = new QDateEdit(QDate(today.year(), 1, 1), this);
    m_to = new QDateEdit(today, this);
    for (QDateEdit *edit : {m_from, m_to}) {
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setCalendarPopup(true);
    }
    m_from->setObjectName(QStringLiteral("exportFrom"));
    m_to->setObjectName(QStringLiteral("exportTo"));
    auto *days = new QHBoxLayout;
    days->addWidget(m_from);
    days->addWidget(new QLabel(QStringLiteral("至"), this));
    days->addWidget(m_to);
    form->addRow(QStringLiteral("日期"), days);

    m_category = new QComboBox(this);
    m_category->setObjectName(QStringLiteral("exportCategory"));
    // "全部分类" carries no data, so request() leaves categoryId unset for it; "未分类" carries -1.
    m_category->addItem(QStringLiteral("全部分类"));
    m_category->addItem(QStringLiteral("未分类"), QVariant::fromValue<qlonglong>(-1));
    form->addRow(QStringLiteral("分类"), m_category);
    QPointer<ExportDialog> self(this);
    // Categories arrive asynchronously and are appended after the two fixed entries; the QPointer
    // skips them if the dialog is already gone.
    m_ctx.categories().getByTimeDesc().then(this, [self](const QList<Category> &categories) {
        if (!self)
            return;
        for (const Category &c : categories)
            self->m_category->addItem(c.categoryName, QVariant::fromValue<qlonglong>(c.id));
    });

    m_trash = new QCheckBox(QStringLiteral("包括回收站"), this);
    m_trash->setObjectName(QStringLiteral("exportTrash"));
    form->addRow(QString(), m_trash);

    m_format = new QComboBox(this);
    m_format->setObjectName(QStringLiteral("exportFormat"));
    // Each format is stored as its enum's int, which request() and chooseDestination turn back
    // into ExportRequest::Format.
    m_format->addItem(QStringLiteral("Markdown 文件夹"), int(ExportRequest::Format::Markdown));
    m_format->addItem(QStringLiteral("HTML 网页"), int(ExportRequest::Format::Html));
    m_format->addItem(QStringLiteral("PDF 文档"), int(ExportRequest::Format::Pdf));
    form->addRow(QStringLiteral("格式"), m_format);

    m_page = new QComboBox(this);
    m_page->setObjectName(QStringLiteral("exportPage"));
    m_page->addItem(QStringLiteral("A4"), int(ExportRequest::Page::A4));
    m_page->addItem(QStringLiteral("Letter"), int(ExportRequest::Page::Letter));
    form->addRow(QStringLiteral("纸张"), m_page);

    m_destination = new QLineEdit(this);
    m_destination->setObjectName(QStringLiteral("exportDestination"));
    m_destination->setPlaceholderText(QStringLiteral("选择保存位置"));
    m_choose = new QPushButton(QStringLiteral("选择…"), this);
    auto *where = new QHBoxLayout;
    where->addWidget(m_destination, 1);
    where->addWidget(m_choose);
    form->addRow(QStringLiteral("保存到"), where);

    const CloudDialogUtil::RunRow run =
        CloudDialogUtil::addRunRow(this, layout, QStringLiteral("export"), QStringLiteral("导出"));
    m_progress = run.progress;
    m_result = run.result;
    m_cancel = run.cancel;
    m_start = run.start;

    connect(m_range, &QButtonGroup::idClicked, this, &ExportDialog::updateChoices);
    connect(m_format, &QComboBox::currentIndexChanged, this, [this] {
        m_destination->clear(); // a folder and a file are not chosen alike
        updateChoices();
    });
    connect(m_choose, &QPushButton::clicked, this, &ExportDialog::chooseDestination);
    connect(m_start, &QPushButton::clicked, this, &ExportDialog::startExport);
    // The cancel button stops a running export and otherwise closes the dialog.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (isRunning())
            cancelExport();
        else
            reject();
    });
    // The bar follows the future's own progress range and value while the export runs.
    connect(&m_watcher, &QFutureWatcherBase::progressRangeChanged, m_progress, &QProgressBar::setRange);
    connect(&m_watcher, &QFutureWatcherBase::progressValueChanged, m_progress, &QProgressBar::setValue);
    connect(&m_watcher, &QFutureWatcherBase::finished, this, &ExportDialog::finished);
    updateChoices();
    setRunning(false);
}

ExportDialog::~ExportDialog()
{
    // A running export is told to stop; what it wrote so far is removed on its own thread.
    m_watcher.disconnect(this);
    m_watcher.cancel();
}

ExportRequest ExportDialog::request() const
{
    ExportRequest r;
    r.format = ExportRequest::Format(m_format->currentData().toInt());
    r.page = ExportRequest::Page(m_page->currentData().toInt());
    // The checked button's id is a RangeChoice value.
    const int range = m_range->checkedId();
    if (range == Custom) {
        r.from = m_from->date();
        r.to = m_to->date();
    } else {
        // Any id other than ThisYear or LastMonth maps to All; presetRange works the bounds out
        // from today's date.
        const auto preset = range == ThisYear    ? ExportRequest::Preset::ThisYear
                            : range == LastMonth ? ExportRequest::Preset::LastMonth
                                                 : ExportRequest::Preset::All;
        std::tie(r.from, r.to) = ExportRequest::presetRange(preset, Clock::now().date());
    }
    // Only entries with data set a category, so "全部分类" exports every category.
    if (m_category->currentData().isValid())
        r.categoryId = m_category->currentData().toLongLong();
    r.includeTrash = m_trash->isChecked();
    // Trimmed, so a destination of spaces alone counts as empty in startExport.
    r.destination = m_destination->text().trimmed();
    return r;
}

QString ExportDialog::resultText() const
{
    return m_result->text();
}

bool ExportDialog::isRunning() const
{
    return m_running;
}

void ExportDialog::updateChoices()
{
    const bool custom = m_range->checkedId() == Custom;
    // The running check lets setRunning call this without unlocking the fields during an export.
    m_from->setEnabled(custom && !isRunning());
    m_to->setEnabled(custom && !isRunning());
    // The page size only matters for PDF, so it is enabled only when that format is chosen.
    m_page->setEnabled(m_format->currentData().toInt() == int(ExportRequest::Format::Pdf) && !isRunning());
}

void ExportDialog::chooseDestination()
{
    QString path;
    const auto format = ExportRequest::Format(m_format->currentData().toInt());
    if (g_nextDestination) {
        // std::exchange clears the preset, so it answers one call only.
        path = *std::exchange(g_nextDestination, std::nullopt);
    } else if (format == ExportRequest::Format::Markdown) {
        // A new folder inside the chosen one, so that an export never mixes with other files.
        const QString parent =
            QFileDialog::getExistingDirectory(this, QStringLiteral("选择导出到的文件夹"), QDir::homePath());
        // A cancelled folder dialog leaves the path empty; otherwise the folder name ends with the
        // current time to the minute.
        if (!parent.isEmpty())
            path = QDir(parent).filePath(QStringLiteral("Orvalen 日记导出 ") +
                                         Clock::now().toString(QStringLiteral("yyyy-MM-dd HHmm")));
    } else {
        const bool pdf = format == ExportRequest::Format::Pdf;
        const QString name =
            QStringLiteral("Orvalen 日记.%1").arg(pdf ? QStringLiteral("pdf") : QStringLiteral("html"));
        path = QFileDialog::getSaveFileName(this, QStringLiteral("导出到"), QDir::home().filePath(name),
                                            pdf ? QStringLiteral("PDF (*.pdf)") : QStringLiteral("HTML (*.html)"));
    }
    // An empty answer keeps whatever destination was already typed.
    if (!path.isEmpty())
        m_destination->setText(path);
}

void ExportDialog::startExport()
{
    if (isRunning())
        return;
    // Without a destination the chooser opens once; if it is cancelled, request() yields an empty
    // destination and nothing starts.
    if (m_destination->text().trimmed().isEmpty())
        chooseDestination();
    const ExportRequest r = request();
    if (r.destination.isEmpty())
        return;
    // Checked only when both bounds are set: a start date after the end date shows this message
    // and starts nothing.
    if (r.from && r.to && *r.from > *r.to) {
        m_result->setText(QStringLiteral("开始日期晚于结束日期"));
        return;
    }
    m_result->setText(QStringLiteral("正在导出…"));
    // A 0..0 range shows a busy bar until the watcher's progressRangeChanged sets a real one.
    m_progress->setRange(0, 0);
    m_watcher.setFuture(NoteExport::start(m_ctx.notes(), m_ctx.categories(), r, ExportWriters::forFormat(r.format)));
    setRunning(true);
}

void ExportDialog::cancelExport()
{
    // This only asks the future to stop; finished() reports what actually happened.
    m_watcher.cancel();
}

void ExportDialog::setRunning(bool running)
{
    m_running = running;
    // m_cancel stays out of this list, so it can stop a run; its text is reset to "取消" each time.
    for (QWidget *w : std::initializer_list<QWidget *>{m_category, m_trash, m_format, m_destination, m_choose, m_start})
        w->setEnabled(!running);
    for (QAbstractButton *b : m_range->buttons())
        b->setEnabled(!running);
    m_progress->setVisible(running);
    m_cancel->setText(QStringLiteral("取消"));
    updateChoices();
}

void ExportDialog::finished()
{
    QFuture<ExportSummary> future = m_watcher.future();
    // A cancelled future without a result is either a cancel or a failure; waitForFinished
    // rethrows a stored exception, which separates the two.
    if (future.isCanceled() && future.resultCount() == 0) {
        // A failure also ends the future cancelled; it carries the exception.
        try {
            future.waitForFinished();
            m_result->setText(QStringLiteral("已取消导出，没有留下文件"));
        } catch (const std::exception &e) {
            m_result->setText(QStringLiteral("导出失败：") + userText(e));
        }
    } else {
        // Any other ending carries a result, the summary of what was written.
        const ExportSummary s = future.result();
        QString text = QStringLiteral("已导出 %1 篇日记、%2 张图片到 %3").arg(s.notes).arg(s.pictures).arg(s.path);
        // Pictures that could not be found are counted separately and only mentioned when there
        // are any.
        if (s.missingPictures > 0)
            text += QStringLiteral("（%1 处图片在日记中找不到，保留原样）").arg(s.missingPictures);
        m_result->setText(text);
    }
    // Unlocked before exportEnded, so whoever listens finds the dialog idle.
    setRunning(false);
    Q_EMIT exportEnded();
}
