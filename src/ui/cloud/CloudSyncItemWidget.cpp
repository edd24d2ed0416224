/*
 * Builds the sync card's controls and wires them to a SyncRunner. The button and the checkbox
 * drive the runner, and the runner's signals feed back the progress text and bar, the counts of
 * the last run, the last-sync time and message-bar notices. The card keeps no sync state of its
 * own: what it shows is read from the runner or from the reports it emits.
 */
#include "cloud/CloudSyncItemWidget.h"

#include "base/DateUtil.h"
#include "cloud/PassphraseDialog.h"
#include "controls/MessageBar.h"
#include "sync/SyncRunner.h"
#include "theme/Theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Builds the two small centred captions under the button, each in the secondary text colour at 12
// px and under its own object name.
QLabel *smallLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    QFont f = label->font();
    f.setPixelSize(12);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::palette().secondaryText)));
    return label;
}

} // namespace

CloudSyncItemWidget::CloudSyncItemWidget(const CloudInfo &info, SyncRunner *runner, QWidget *parent)
    : CloudCardWidget(info, parent), m_runner(runner)
{
    m_sync = new QPushButton(QStringLiteral("立即同步"), this);
    m_sync->setObjectName(QStringLiteral("syncNow"));
    m_sync->setCursor(Qt::PointingHandCursor);
    m_sync->setMinimumHeight(36);
    m_sync->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 6px;"
                                         " padding: 6px 16px; font-size: 14px; }")
                              .arg(Theme::css(Theme::palette().accent), Theme::css(Theme::palette().onAccent)));
    m_last = smallLabel(QStringLiteral("syncLast"), this);
    m_counts = smallLabel(QStringLiteral("syncCounts"), this);
    m_automatic = new QCheckBox(QStringLiteral("自动同步"), this);
    m_automatic->setObjectName(QStringLiteral("syncAutomatic"));
    m_automatic->setToolTip(QStringLiteral("启动时、停止编辑 30 秒后和关闭窗口前自动同步"));
    // Set before the toggled signal is connected below, so this starting value is not sent back
    // into setAutomatic.
    m_automatic->setChecked(runner->isAutomatic());
    m_conflicts = new QPushButton(QStringLiteral("查看冲突"), this);
    m_conflicts->setObjectName(QStringLiteral("syncConflicts"));
    m_conflicts->setFlat(true);
    m_conflicts->setCursor(Qt::PointingHandCursor);

    actionLayout()->addWidget(m_sync);
    actionLayout()->addWidget(m_last);
    actionLayout()->addWidget(m_counts);
    auto *row = new QHBoxLayout;
    row->addWidget(m_automatic);
    row->addStretch(1);
    row->addWidget(m_conflicts);
    actionLayout()->addLayout(row);
    addProgressRow();

    // Clicks go straight to the runner; setRunning disables this button while a run lasts, so it
    // cannot start a second one mid-run.
    connect(m_sync, &QPushButton::clicked, m_runner, &SyncRunner::start);
    connect(m_automatic, &QCheckBox::toggled, m_runner, &SyncRunner::setAutomatic);
    // The fixed conflictSearch word goes with the signal, so whoever listens needs no knowledge of
    // it.
    connect(m_conflicts, &QPushButton::clicked, this, [this] { Q_EMIT conflictsRequested(conflictSearch()); });
    connect(m_runner, &SyncRunner::runningChanged, this, &CloudSyncItemWidget::setRunning);
    connect(m_runner, &SyncRunner::progressChanged, this, [this](const QString &stage, int done, int total) {
        statusLabel()->setText(QStringLiteral("正在同步：%1 %2/%3").arg(stage).arg(done).arg(total));
        // The bar gets a per-mille value, e.g. done 3 of total 8 gives 3 * 1000 / 8 = 375; a total
        // of 0 shows 0 instead of dividing by zero.
        progressBar()->setValue(total > 0 ? done * 1000 / total : 0);
    });
    connect(m_runner, &SyncRunner::finished, this, [this](const SyncReport &report) {
        m_counts->setText(countsText(report));
        showLastSync();
        MessageBar::show(this, QStringLiteral("同步完成：") + countsText(report));
    });
    connect(m_runner, &SyncRunner::failed, this, [this](const QString &message) { MessageBar::show(this, message); });
    // An account encrypted by another computer: its passphrase opens it once, then its key is kept.
    connect(m_runner, &SyncRunner::passphraseNeeded, this, [this] {
        // The callback captures the runner rather than the card; a cancelled dialog hands over
        // nullopt and starts nothing.
        PassphraseDialog::ask(this, PassphraseDialog::Purpose::Open, [runner = m_runner](std::optional<QString> typed) {
            if (typed)
                runner->startWithPassphrase(Secret(*typed));
        });
    });
    // These two calls fill the card from the runner's current state, since its signals only report
    // later changes, including a run that is already under way.
    showLastSync();
    setRunning(m_runner->isRunning());
}

QString CloudSyncItemWidget::countsText(const SyncReport &report)
{
    // The arguments fill %1 to %3 in order, e.g. uploaded 2, downloaded 5, conflicts 0 gives "上传 2
    // · 下载 5 · 冲突 0".
    return QStringLiteral("上传 %1 · 下载 %2 · 冲突 %3")
        .arg(report.uploaded)
        .arg(report.downloaded)
        .arg(report.conflicts);
}

void CloudSyncItemWidget::showLastSync()
{
    const int64_t last = m_runner->lastSync();
    // A negative time means this computer has never synced and shows "从未"; any other value is
    // formatted by DateUtil.
    m_last->setText(QStringLiteral("上次同步：") + (last < 0 ? QStringLiteral("从未") : DateUtil::getTimeText(last)));
}

void CloudSyncItemWidget::setRunning(bool running)
{
    // Only the sync button is locked; the automatic switch and the conflicts button stay usable
    // during a run.
    m_sync->setEnabled(!running);
    showProgress(running, QStringLiteral("正在同步…"));
}
