/*
 * Builds the automatic-backup card's controls and keeps them in step with the settings stored in
 * the hive: showSettings copies the settings into the widgets, while store and the folder handlers
 * copy widget state back and write it with putSettings. m_showing is raised while showSettings
 * sets the widgets, so the change signals they emit do not write the settings back. The
 * last-outcome label is filled at construction and again whenever AutoBackup reports a finished
 * run.
 */
#include "cloud/CloudAutoBackupItemWidget.h"

#include "backup/AutoBackup.h"
#include "paths/AppPath.h"
#include "prefs/NoteHive.h"
#include "theme/Theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// Shared by every card in the process; chooseFolder consumes it once and otherwise opens the real
// dialog.
std::optional<QString> g_nextFolder;

} // namespace

void CloudAutoBackupItemWidget::setNextFolder(std::optional<QString> folder)
{
    g_nextFolder = std::move(folder);
}

CloudAutoBackupItemWidget::CloudAutoBackupItemWidget(const CloudInfo &info, AutoBackup &autoBackup, NoteHive &hive,
                                                     QWidget *parent)
    : CloudCardWidget(info, parent), m_autoBackup(autoBackup), m_hive(hive)
{
    m_period = new QComboBox(this);
    m_period->setObjectName(QStringLiteral("autoBackupPeriod"));
    // Each item carries its Period as int data, which showSettings finds with findData and store
    // converts back.
    for (AutoBackup::Period p : {AutoBackup::Period::Off, AutoBackup::Period::Daily, AutoBackup::Period::Weekly})
        m_period->addItem(AutoBackup::periodText(p), int(p));
    m_webdav = new QCheckBox(QStringLiteral("WebDAV"), this);
    m_webdav->setObjectName(QStringLiteral("autoBackupWebdav"));
    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(m_period, 1);
    top->addWidget(m_webdav);
    actionLayout()->addLayout(top);

    m_folder = new QPushButton(this);
    m_folder->setObjectName(QStringLiteral("autoBackupFolder"));
    m_clearFolder = new QPushButton(QStringLiteral("不用"), this);
    m_clearFolder->setObjectName(QStringLiteral("autoBackupFolderClear"));
    for (QPushButton *b : {m_folder, m_clearFolder}) {
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(32);
        b->setStyleSheet(
            Theme::qss(QStringLiteral("QPushButton { background: @accentTint; color: @accent; border: none;"
                                      " border-radius: 6px; padding: 4px 12px; font-size: 13px; text-align: left; }")));
    }
    auto *folderRow = new QHBoxLayout;
    folderRow->setSpacing(8);
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(m_clearFolder);
    actionLayout()->addLayout(folderRow);

    m_last = new QLabel(this);
    m_last->setObjectName(QStringLiteral("autoBackupLast"));
    m_last->setWordWrap(true);
    m_last->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px;").arg(Theme::css(Theme::palette().secondaryText)));
    actionLayout()->addWidget(m_last);

    connect(m_period, &QComboBox::currentIndexChanged, this, &CloudAutoBackupItemWidget::store);
    connect(m_webdav, &QCheckBox::toggled, this, &CloudAutoBackupItemWidget::store);
    connect(m_folder, &QPushButton::clicked, this, &CloudAutoBackupItemWidget::chooseFolder);
    // Clearing the folder writes only that field and shows the settings again; unlike choosing a
    // folder, it does not ask for a due backup to run.
    connect(m_clearFolder, &QPushButton::clicked, this, [this] {
        AutoBackup::Settings s = AutoBackup::settings(m_hive);
        s.folder.clear();
        AutoBackup::putSettings(m_hive, s);
        showSettings();
    });
    connect(&m_autoBackup, &AutoBackup::finished, this, &CloudAutoBackupItemWidget::showLast);
    showSettings();
    showLast();
}

void CloudAutoBackupItemWidget::showEvent(QShowEvent *event)
{
    CloudCardWidget::showEvent(event);
    showSettings();
}

void CloudAutoBackupItemWidget::showSettings()
{
    const AutoBackup::Settings s = AutoBackup::settings(m_hive);
    const bool hasAccount = m_hive.getWebDav().has_value();
    // Without this guard, setCurrentIndex and setChecked below would fire store, which would write
    // the settings while they are only being displayed.
    m_showing = true;
    m_period->setCurrentIndex(m_period->findData(int(s.period)));
    m_webdav->setEnabled(hasAccount);
    // With no WebDAV account the box is disabled and unchecked whatever the stored flag says; the
    // stored flag itself is not changed here.
    m_webdav->setChecked(hasAccount && s.webdav);
    m_webdav->setToolTip(hasAccount ? QString() : QStringLiteral("请先在 Webdav 卡片上登录账号"));
    m_showing = false;
    const QString shown = QDir::toNativeSeparators(s.folder);
    // The folder is elided in the middle to the button's width minus 30 pixels, but never below
    // 120, keeping the start and end of the path visible.
    m_folder->setText(s.folder.isEmpty() ? QStringLiteral("选择本地文件夹…")
                                         : m_folder->fontMetrics().elidedText(shown, Qt::ElideMiddle,
                                                                              qMax(120, m_folder->width() - 30)));
    m_folder->setToolTip(shown);
    m_clearFolder->setVisible(!s.folder.isEmpty());
}

void CloudAutoBackupItemWidget::showLast()
{
    const std::optional<AutoBackup::Outcome> last = AutoBackup::lastOutcome(m_hive);
    m_last->setText(last ? QStringLiteral("上次自动备份：") + AutoBackup::describe(*last)
                         : QStringLiteral("还没有自动备份过"));
}

void CloudAutoBackupItemWidget::chooseFolder()
{
    QString folder;
    if (g_nextFolder)
        folder = *std::exchange(g_nextFolder, std::nullopt);
    else
        folder = QFileDialog::getExistingDirectory(this, QStringLiteral("选择自动备份的文件夹"),
                                                   AutoBackup::settings(m_hive).folder.isEmpty()
                                                       ? AppPath::getDocumentDir()
                                                       : AutoBackup::settings(m_hive).folder);
    // An empty answer means the dialog was cancelled, and nothing is stored.
    if (folder.isEmpty())
        return;
    AutoBackup::Settings s = AutoBackup::settings(m_hive);
    s.folder = QDir(folder).absolutePath();
    AutoBackup::putSettings(m_hive, s);
    showSettings();
    // A newly chosen folder can make a backup due, so a run is requested right away.
    m_autoBackup.runIfDue();
}

void CloudAutoBackupItemWidget::store()
{
    if (m_showing)
        return;
    AutoBackup::Settings s = AutoBackup::settings(m_hive);
    s.period = AutoBackup::Period(m_period->currentData().toInt());
    // A checked box counts only while it is enabled, that is, while a WebDAV account exists.
    s.webdav = m_webdav->isEnabled() && m_webdav->isChecked();
    AutoBackup::putSettings(m_hive, s);
    // A backup that is due now (the first one, say) does not wait for the next start.
    m_autoBackup.runIfDue();
}
