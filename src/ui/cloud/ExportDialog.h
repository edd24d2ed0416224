#pragma once

#include "exchange/ExportRequest.h"
#include "exchange/ExportWriter.h"

#include <QDialog>
#include <QFutureWatcher>

#include <optional>

class AppContext;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// "导出": which notes (全部 / 今年 / 上个月 / 自定义, a category, the trash too), which format, where to;
// then the export runs off the UI thread with a progress bar and "取消", and the dialog tells
// the outcome in a line of its own.
class ExportDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit ExportDialog(AppContext &ctx, QWidget *parent = nullptr);
    ~ExportDialog() override;

    // The request the choices make (destination included).
    ExportRequest request() const;
    // The outcome line ("已导出 …", "导出失败：…", "已取消导出").
    QString resultText() const;
    // From the start of an export until its outcome is shown.
    bool isRunning() const;

    // Test seam: the next destination the file dialog answers with (an empty text: cancelled);
    // std::nullopt opens the real dialog again.
    static void setNextDestination(std::optional<QString> path);

public Q_SLOTS:
    // Asks for the destination when none is chosen yet, then exports; does nothing while running.
    void startExport();
    void cancelExport();

Q_SIGNALS:
    // The export ended: written, failed or cancelled.
    void exportEnded();

private:
    void chooseDestination();
    void updateChoices();
    void setRunning(bool running);
    void finished();

    AppContext &m_ctx;
    QButtonGroup *m_range;
    QDateEdit *m_from;
    QDateEdit *m_to;
    QComboBox *m_category;
    QCheckBox *m_trash;
    QComboBox *m_format;
    QComboBox *m_page;
    QLineEdit *m_destination;
    QPushButton *m_choose;
    QProgressBar *m_progress;
    QLabel *m_result;
    QPushButton *m_start;
    QPushButton *m_cancel;
    QFutureWatcher<ExportSummary> m_watcher;
    bool m_running = false;
};
