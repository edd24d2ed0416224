#pragma once

#include "cloud/CloudCardWidget.h"

class QCheckBox;
class QLabel;
class QPushButton;
class SyncRunner;
struct SyncReport;

// The "同步" card: "立即同步", when this computer last synced, what the last sync moved
// ("上传 N · 下载 M · 冲突 K"), progress while one runs, and the switch of the automatic mode. A failed
// sync shows its sentence in the message bar. "查看冲突" asks the window to list the conflict copies.
class CloudSyncItemWidget final : public CloudCardWidget
{
    Q_OBJECT
public:
    // `runner` does the work; it must outlive the card.
    CloudSyncItemWidget(const CloudInfo &info, SyncRunner *runner, QWidget *parent = nullptr);

    QPushButton *syncButton() const { return m_sync; }
    QLabel *lastSyncLabel() const { return m_last; }
    QLabel *countsLabel() const { return m_counts; }
    QCheckBox *automaticSwitch() const { return m_automatic; }
    QPushButton *conflictsButton() const { return m_conflicts; }

    // The words of a report: "上传 N · 下载 M · 冲突 K".
    static QString countsText(const SyncReport &report);
    // The search that lists conflict copies.
    static QString conflictSearch() { return QStringLiteral("冲突副本"); }

Q_SIGNALS:
    // "查看冲突" was clicked: the window lists the conflict copies (the search's "只看冲突副本";
    // `search` is the word that finds them by title elsewhere, as `orvalen search` does).
    void conflictsRequested(const QString &search);

private:
    void showLastSync();
    void setRunning(bool running);

    SyncRunner *m_runner;
    QPushButton *m_sync;
    QLabel *m_last;
    QLabel *m_counts;
    QCheckBox *m_automatic;
    QPushButton *m_conflicts;
};
