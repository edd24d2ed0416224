#pragma once

#include "exchange/NoteImport.h"

#include <QDialog>
#include <QFutureWatcher>

#include <optional>

class AppContext;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// "导入": which kind of diary (Markdown 文件夹 / jrnl / Day One / RedNotebook), where it is and which
// category the notes go into. "预览" reads it and shows what would come in; "导入" then brings it in
// off the UI thread with a progress bar, and "取消" stops it before the notes are written. The dialog
// tells the outcome in a line of its own.
class ImportDialog final : public QDialog
{
    Q_OBJECT
public:
    enum class Stage { Choosing, Reading, Confirming, Importing, Done };

    explicit ImportDialog(AppContext &ctx, QWidget *parent = nullptr);
    ~ImportDialog() override;

    Stage stage() const { return m_stage; }
    // The report shown (the dry run's, then the import's).
    QString reportText() const;
    // The outcome line ("已导入 …", "导入失败：…", "已取消导入，没有导入任何内容").
    QString resultText() const;

    // Test seam: the next path the file or folder dialog answers with (an empty text: cancelled);
    // std::nullopt opens the real dialog again.
    static void setNextPath(std::optional<QString> path);

public Q_SLOTS:
    // Choosing: asks for the path when none is given, then reads it for the preview. Confirming:
    // imports what the preview showed.
    void proceed();
    // Stops a running read or import, or closes the dialog.
    void cancel();

Q_SIGNALS:
    // The stage changed.
    void stageChanged(ImportDialog::Stage stage);

private:
    void choosePath();
    void setStage(Stage stage);
    void previewReady();
    void importEnded();
    NoteImport::Format format() const;
    ImportOptions options() const;

    AppContext &m_ctx;
    QComboBox *m_format;
    QLineEdit *m_path;
    QPushButton *m_choose;
    QComboBox *m_category;
    QPlainTextEdit *m_report;
    QProgressBar *m_progress;
    QLabel *m_result;
    QPushButton *m_start;
    QPushButton *m_cancel;
    QFutureWatcher<NoteImport::Preview> m_previewWatcher;
    QFutureWatcher<ImportReport> m_importWatcher;
    std::optional<NoteImport::Preview> m_preview;
    Stage m_stage = Stage::Choosing;
};
