/*
 * Walks a diary import through five stages held in m_stage: choosing a format, source and
 * category; reading the source for a dry-run preview; confirming; importing; done. proceed() moves
 * Choosing to Reading by starting NoteImport::preview, and Confirming to Importing by starting
 * NoteImport::start with the preview's source. Each job runs in a QFuture whose watcher calls
 * previewReady() or importEnded() when it finishes. setStage() enables the widgets, labels the
 * buttons and drops the kept preview. Any change to format, path or category sends a confirming or
 * finished dialog back to Choosing, so what is confirmed follows the current choices.
 */
#include "cloud/ImportDialog.h"

#include "app/AppContext.h"
#include "base/Errors.h"
#include "cloud/CloudDialogUtil.h"
#include "store/CategoryDao.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Test seam for choosePath(): when set, the next call takes this value instead of opening a file
// or folder dialog, and an empty string acts like a cancelled dialog.
std::optional<QString> g_nextPath;

// What the category box's first two rows stand for.
enum CategoryChoice { KeepTheirs, NoCategory };

} // namespace

void ImportDialog::setNextPath(std::optional<QString> path)
{
    g_nextPath = std::move(path);
}

ImportDialog::ImportDialog(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("importDialog"));
    setWindowTitle(QStringLiteral("导入日记"));
    setMinimumWidth(500);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);

    m_format = new QComboBox(this);
    m_format->setObjectName(QStringLiteral("importFormat"));
    m_format->addItem(QStringLiteral("Markdown 文件夹"), int(NoteImport::Format::Markdown));
    m_format->addItem(QStringLiteral("jrnl"), int(NoteImport::Format::Jrnl));
    m_format->addItem(QStringLiteral("Day One"), int(NoteImport::Format::DayOne));
    m_format->addItem(QStringLiteral("RedNotebook"), int(NoteImport::Format::RedNotebook));
    form->addRow(QStringLiteral("格式"), m_format);

    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("importPath"));
    m_path->setPlaceholderText(QStringLiteral("选择要导入的文件或文件夹"));
    m_choose = new QPushButton(QStringLiteral("选择…"), this);
    m_choose->setObjectName(QStringLiteral("importChoose"));
    auto *where = new QHBoxLayout;
    where->addWidget(m_path, 1);
    where->addWidget(m_choose);
    form->addRow(QStringLiteral("来源"), where);

    m_category = new QComboBox(this);
    m_category->setObjectName(QStringLiteral("importCategory"));
    m_category->addItem(QStringLiteral("保留原来的分类"), int(KeepTheirs));
    m_category->addItem(QStringLiteral("未分类"), int(NoCategory));
    form->addRow(QStringLiteral("放入分类"), m_category);
    // The category names arrive asynchronously, and the QPointer lets the continuation return if
    // the dialog has been destroyed meanwhile. Named categories are appended after the two fixed
    // rows with the name as item data, so options() reads any index above NoCategory as a named
    // category.
    QPointer<ImportDialog> self(this);
    m_ctx.categories().getByTimeDesc().then(this, [self](const QList<Category> &categories) {
        if (!self)
            return;
        for (const Category &c : categories)
            self->m_category->addItem(c.categoryName, c.categoryName);
    });

    m_report = new QPlainTextEdit(this);
    m_report->setObjectName(QStringLiteral("importReport"));
    m_report->setReadOnly(true);
    m_report->setPlaceholderText(QStringLiteral("预览会列出将导入的日记、图片，以及不能带入和跳过的内容"));
    m_report->setMinimumHeight(180);
    layout->addWidget(m_report, 1);

    const CloudDialogUtil::RunRow run =
        CloudDialogUtil::addRunRow(this, layout, QStringLiteral("import"), QStringLiteral("预览"));
    m_progress = run.progress;
    m_result = run.result;
    m_cancel = run.cancel;
    m_start = run.start;

    // A new choice needs a new preview.
    const auto changed = [this] {
        // Only Confirming and Done fall back: in Reading and Importing these inputs are disabled,
        // and Choosing already holds no preview.
        if (m_stage == Stage::Confirming || m_stage == Stage::Done)
            setStage(Stage::Choosing);
    };
    connect(m_format, &QComboBox::currentIndexChanged, this, [this, changed] {
        m_path->clear(); // a folder and a file are not chosen alike
        changed();
    });
    connect(m_path, &QLineEdit::textEdited, this, changed);
    connect(m_category, &QComboBox::currentIndexChanged, this, changed);
    connect(m_choose, &QPushButton::clicked, this, &ImportDialog::choosePath);
    connect(m_start, &QPushButton::clicked, this, &ImportDialog::proceed);
    connect(m_cancel, &QPushButton::clicked, this, &ImportDialog::cancel);
    connect(&m_previewWatcher, &QFutureWatcherBase::finished, this, &ImportDialog::previewReady);
    // Only the import reports progress steps; during a preview the bar keeps the busy (0, 0) range
    // that proceed() set.
    connect(&m_importWatcher, &QFutureWatcherBase::progressRangeChanged, m_progress, &QProgressBar::setRange);
    connect(&m_importWatcher, &QFutureWatcherBase::progressValueChanged, m_progress, &QProgressBar::setValue);
    connect(&m_importWatcher, &QFutureWatcherBase::finished, this, &ImportDialog::importEnded);
    // Sets the initial enabled states and button texts; the stageChanged it emits has no receiver
    // yet.
    setStage(Stage::Choosing);
}

ImportDialog::~ImportDialog()
{
    // A running import is told to stop; it imports nothing unless its notes were already committing.
    m_previewWatcher.disconnect(this);
    m_importWatcher.disconnect(this);
    m_previewWatcher.cancel();
    m_importWatcher.cancel();
}

QString ImportDialog::reportText() const
{
    return m_report->toPlainText();
}

QString ImportDialog::resultText() const
{
    return m_result->text();
}

NoteImport::Format ImportDialog::format() const
{
    // The item data holds the Format as an int, so this cast relies on the values added in the
    // constructor.
    return NoteImport::Format(m_format->currentData().toInt());
}

ImportOptions ImportDialog::options() const
{
    ImportOptions o;
    // Row 0 (KeepTheirs) leaves o.category as ImportOptions has it, row 1 sets an empty name, and
    // any later row carries its category name. Example: with rows 保留原来的分类, 未分类, 工作, choosing 工作
    // (index 2) gives category "工作".
    if (m_category->currentIndex() == NoCategory)
        o.category = QString();
    else if (m_category->currentIndex() > NoCategory)
        o.category = m_category->currentData().toString();
    return o;
}

void ImportDialog::choosePath()
{
    QString path;
    if (g_nextPath) {
        // std::exchange consumes the seam, so it answers a single call.
        path = *std::exchange(g_nextPath, std::nullopt);
    } else {
        // Markdown and RedNotebook sources are folders, jrnl is a JSON file and Day One is a ZIP
        // archive.
        switch (format()) {
        case NoteImport::Format::Markdown:
        case NoteImport::Format::RedNotebook:
            path = QFileDialog::getExistingDirectory(this, QStringLiteral("选择要导入的文件夹"), QDir::homePath());
            break;
        case NoteImport::Format::Jrnl:
            path = QFileDialog::getOpenFileName(this, QStringLiteral("选择 jrnl 导出的 JSON 文件"), QDir::homePath(),
                                                QStringLiteral("JSON (*.json)"));
            break;
        case NoteImport::Format::DayOne:
            path = QFileDialog::getOpenFileName(this, QStringLiteral("选择 Day One 导出的压缩包"), QDir::homePath(),
                                                QStringLiteral("ZIP (*.zip)"));
            break;
        }
    }
    // An empty answer is a cancelled dialog, so the path and the stage stay as they were.
    if (path.isEmpty())
        return;
    m_path->setText(path);
    // A new path makes any preview out of date.
    if (m_stage == Stage::Confirming || m_stage == Stage::Done)
        setStage(Stage::Choosing);
}

void ImportDialog::proceed()
{
    // The import starts from m_preview->source, so it brings in what the preview read; options()
    // still match it because changing the category would already have returned to Choosing.
    if (m_stage == Stage::Confirming && m_preview) {
        m_result->setText(QStringLiteral("正在导入…"));
        // Range (0, 0) shows a busy bar until the import reports its own range.
        m_progress->setRange(0, 0);
        m_importWatcher.setFuture(NoteImport::start(m_ctx.db(), m_preview->source, options()));
        setStage(Stage::Importing);
        return;
    }
    // Reading, Importing and Done ignore the call; setStage() also disables the start button in
    // those stages.
    if (m_stage != Stage::Choosing)
        return;
    // With no path typed, the chooser opens first; if it is cancelled the path stays empty and
    // nothing starts.
    if (m_path->text().trimmed().isEmpty())
        choosePath();
    const QString path = m_path->text().trimmed();
    if (path.isEmpty())
        return;
    m_report->clear();
    m_result->setText(QStringLiteral("正在读取…"));
    m_progress->setRange(0, 0);
    // The preview receives the same options() the import will later use.
    m_previewWatcher.setFuture(NoteImport::preview(m_ctx.db(), format(), path, options()));
    setStage(Stage::Reading);
}

void ImportDialog::cancel()
{
    // Outside Reading and Importing (Choosing, Confirming, Done) the button closes the dialog
    // through reject().
    if (m_stage == Stage::Reading)
        m_previewWatcher.cancel();
    else if (m_stage == Stage::Importing)
        m_importWatcher.cancel();
    else
        reject();
}

void ImportDialog::previewReady()
{
    QFuture<NoteImport::Preview> future = m_previewWatcher.future();
    // No result means the read was either cancelled or threw. waitForFinished() rethrows a stored
    // exception, and if it returns normally the read was cancelled.
    if (future.resultCount() == 0) {
        try {
            future.waitForFinished();
            m_result->setText(QStringLiteral("已取消"));
        } catch (const std::exception &e) {
            m_result->setText(QStringLiteral("无法读取：") + userText(e));
        }
        setStage(Stage::Choosing);
        return;
    }
    m_preview = future.result();
    // The dry run's report replaces the placeholder; the import's report later replaces it in
    // turn.
    m_report->setPlainText(m_preview->report.lines().join(QLatin1Char('\n')));
    // With nothing new to bring in, the dialog goes to Done, where the start button is disabled
    // and cancel reads 关闭.
    if (m_preview->report.notes == 0) {
        m_result->setText(QStringLiteral("没有新的日记可以导入"));
        setStage(Stage::Done);
        return;
    }
    m_result->setText(QStringLiteral("确认无误后点“导入”"));
    setStage(Stage::Confirming);
}

void ImportDialog::importEnded()
{
    QFuture<ImportReport> future = m_importWatcher.future();
    if (future.resultCount() == 0) {
        // A failure also ends the future cancelled; it carries the exception.
        try {
            // waitForFinished() rethrows the failure's exception; returning normally means the
            // import was cancelled.
            future.waitForFinished();
            m_result->setText(QStringLiteral("已取消导入，没有导入任何内容"));
        } catch (const std::exception &e) {
            m_result->setText(QStringLiteral("导入失败，没有导入任何内容：") + userText(e));
        }
        setStage(Stage::Choosing);
        return;
    }
    const ImportReport report = future.result();
    m_report->setPlainText(report.lines().join(QLatin1Char('\n')));
    // The outcome line is the first entry of report.lines(0).
    m_result->setText(report.lines(0).constFirst());
    // Dropping the preview leaves nothing to import again, so another import needs a new preview.
    m_preview.reset();
    setStage(Stage::Done);
}

void ImportDialog::setStage(Stage stage)
{
    m_stage = stage;
    // While reading or importing, the inputs are locked so the choices cannot change under a
    // running job.
    const bool busy = stage == Stage::Reading || stage == Stage::Importing;
    for (QWidget *w : std::initializer_list<QWidget *>{m_format, m_path, m_choose, m_category})
        w->setEnabled(!busy);
    m_progress->setVisible(busy);
    m_start->setEnabled(stage == Stage::Choosing || stage == Stage::Confirming);
    m_start->setText(stage == Stage::Confirming || stage == Stage::Importing ? QStringLiteral("导入")
                                                                             : QStringLiteral("预览"));
    m_cancel->setText(stage == Stage::Done ? QStringLiteral("关闭") : QStringLiteral("取消"));
    // Going back to Choosing discards the preview, so proceed() cannot import an outdated one.
    if (stage == Stage::Choosing)
        m_preview.reset();
    Q_EMIT stageChanged(stage);
}
