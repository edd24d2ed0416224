/*
 * Runs the local backup card: 备份 asks for a folder and 恢复 asks for a file, and both hand the path
 * to LocalManager, whose progress and running signals drive the card's progress row. Restoring an
 * importable file first reads a summary of the archive off the UI thread, then asks for
 * confirmation before the manager replaces the diary. The folder and file pickers can be answered
 * in advance through setNextFolder and setNextFile, and each answer is used once.
 */
#include "cloud/CloudLocalItemWidget.h"

#include "backup/ArchiveSummary.h"
#include "backup/BackupError.h"
#include "backup/LocalManager.h"
#include "cloud/CloudDialogUtil.h"
#include "controls/MessageBar.h"
#include "paths/AppPath.h"
#include "theme/Theme.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Test seams: a set value takes the place of the next picker dialog and is then emptied.
std::optional<QString> g_nextFolder;
std::optional<QString> g_nextFile;

QPushButton *makeButton(const QString &text, const QColor &background, const QColor &foreground, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(36);
    // The hover colour is 6% lighter and the pressed colour 8% darker than the given background.
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 6px;"
                       " padding: 6px 16px; font-size: 14px; }"
                       "QPushButton:hover { background: %3; }"
                       "QPushButton:pressed { background: %4; }")
            .arg(background.name(), foreground.name(), background.lighter(106).name(), background.darker(108).name()));
    return button;
}

} // namespace

void CloudLocalItemWidget::setNextFolder(std::optional<QString> folder)
{
    g_nextFolder = std::move(folder);
}

void CloudLocalItemWidget::setNextFile(std::optional<QString> file)
{
    g_nextFile = std::move(file);
}

CloudLocalItemWidget::CloudLocalItemWidget(const CloudInfo &info, LocalManager *manager, QWidget *parent)
    : CloudCardWidget(info, parent), m_manager(manager)
{
    const QColor accent = Theme::palette().accent;
    m_backup = makeButton(QStringLiteral("备份"), accent, Theme::palette().onAccent, this);
    m_restore = makeButton(QStringLiteral("恢复"), Theme::palette().accentTint, accent, this);
    connect(m_backup, &QPushButton::clicked, this, &CloudLocalItemWidget::doBackup);
    connect(m_restore, &QPushButton::clicked, this, &CloudLocalItemWidget::pickFile);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addWidget(m_backup, 1);
    buttons->addWidget(m_restore, 1);
    actionLayout()->addLayout(buttons);

    // setRunning needs the status line and bar that addProgressRow creates, so this order matters.
    addProgressRow();
    setRunning(false);

    // The manager's progress goes straight into the bar, whose range is 0 to 1000.
    connect(m_manager, &LocalManager::progressChanged, progressBar(), &QProgressBar::setValue);
    connect(m_manager, &LocalManager::runningChanged, this, &CloudLocalItemWidget::setRunning);
    showReportsOf(m_manager);
}

void CloudLocalItemWidget::setRunning(bool running)
{
    // The text is whatever doBackup or the restore confirmation stored last; it is set before the
    // manager starts, so runningChanged(true) shows it.
    showProgress(running, m_runningText);
}

void CloudLocalItemWidget::doBackup()
{
    QString folder;
    if (g_nextFolder) {
        folder = *std::exchange(g_nextFolder, std::nullopt);
    } else {
        folder = QFileDialog::getExistingDirectory(this, QStringLiteral("选择备份文件夹"), AppPath::getDocumentDir());
    }
    // An empty path, such as one from a cancelled folder dialog, starts nothing.
    if (folder.isEmpty())
        return;
    m_runningText = QStringLiteral("正在备份…");
    m_manager->doBackup(folder);
}

void CloudLocalItemWidget::pickFile()
{
    QString file;
    if (g_nextFile) {
        file = *std::exchange(g_nextFile, std::nullopt);
    } else {
        file = QFileDialog::getOpenFileName(this, QStringLiteral("选择备份文件"), AppPath::getDocumentDir());
    }
    // A pick that cannot be imported is refused at once; anything else replaces the whole diary,
    // so it waits for the user's word.
    if (!LocalManager::checkImportPath(file).isEmpty()) {
        // When checkImportPath returns any text, the path goes to the manager without
        // confirmation, and m_runningText is left as it was.
        m_manager->pickFile(file);
        return;
    }
    // The question tells what the file holds and what it replaces, read off the UI thread.
    QPointer<CloudLocalItemWidget> self(this);
    // The summary is built from the manager's tables and the file. Both continuations run with
    // this card as context, and `self` guards against the card being gone by the time the dialog
    // answers.
    ArchiveSummary::describe(m_manager->tables(), file, AppPath::getAssetsDir())
        .then(this,
              [self, file](const QString &summary) {
                  CloudDialogUtil::showConfirmRestoreDialog(self, summary, [self, file](bool confirmed) {
                      if (!self || !confirmed)
                          return;
                      // Set before pickFile so the running row shows the restore text.
                      self->m_runningText = QStringLiteral("正在恢复…");
                      self->m_manager->pickFile(file);
                  });
              })
        .onFailed(this, [self](const std::exception &e) {
            // If reading the summary fails, the error is shown through BackupError::describe and
            // no confirmation dialog opens.
            if (self)
                MessageBar::show(self, QStringLiteral("恢复失败：") + BackupError::describe(e));
        });
}
