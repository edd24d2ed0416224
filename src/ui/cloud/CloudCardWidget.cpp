/*
 * Builds the shared card frame of the cloud page and the helpers its subclasses use. The
 * constructor lays out the icon, title and description above an empty action column, which
 * subclasses fill through actionLayout(). addProgressRow() must run before showProgress(), because
 * it creates the status label and bar that showProgress() touches. showReportsOf() wires a
 * manager's signals to the card: plain outcomes go to a message bar, and passphrase requests open
 * a dialog whose answer is handed back to the same manager to retry its job.
 */
#include "cloud/CloudCardWidget.h"

#include "backup/BaseCloudManager.h"
#include "cloud/PassphraseDialog.h"
#include "controls/MessageBar.h"
#include "theme/IconUtil.h"
#include "theme/Theme.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

// Asks for the passphrase and runs `manager`'s waiting job again with it; closing the dialog reports
// `cancelled` as the job's outcome.
void askThenRetry(QWidget *context, BaseCloudManager *manager, PassphraseDialog::Purpose purpose,
                  const QString &cancelled)
{
    // The dialog answers later, so the manager is held by a QPointer; if it is deleted before
    // then, the answer is dropped.
    QPointer<BaseCloudManager> guard(manager);
    PassphraseDialog::ask(context, purpose, [guard, cancelled](std::optional<QString> typed) {
        if (!guard)
            return;
        if (!typed) {
            // A closed dialog is reported through the manager's own reported signal, so it reaches
            // the same message bar as any other outcome of the job.
            emit guard->reported(cancelled, false);
            return;
        }
        // The Secret is made from the typed text first, and only then is the text handed to
        // Secret::wipe.
        const Secret passphrase(*typed);
        Secret::wipe(*typed);
        guard->retryWithPassphrase(passphrase);
    });
}

} // namespace

CloudCardWidget::CloudCardWidget(const CloudInfo &info, QWidget *parent) : QFrame(parent), m_info(info)
{
    setObjectName(QStringLiteral("CloudCard"));
    // Lets the style sheet's background and rounded corners paint on this QFrame subclass; the
    // #CloudCard selector matches only this object's name, so the child labels keep their own
    // look.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(Theme::qss(QStringLiteral("#CloudCard { background: @card; border-radius: 12px; }")));
    setGraphicsEffect(Theme::commonShadow());

    // Top to bottom: icon, a 14 px gap, title, a 6 px gap, description, then a stretch that pushes
    // the action column to the card's bottom edge however tall the card grows.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(0);

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("cardIcon"));
    icon->setFixedSize(35, 35);
    icon->setPixmap(IconUtil::pixmap(info.iconPath, QSize(35, 35), devicePixelRatioF()));
    layout->addWidget(icon);
    layout->addSpacing(14);

    auto *title = new QLabel(info.title, this);
    title->setObjectName(QStringLiteral("cardTitle"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(16);
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);
    layout->addSpacing(6);

    auto *desc = new QLabel(info.desc, this);
    desc->setObjectName(QStringLiteral("cardDesc"));
    QFont descFont = desc->font();
    descFont.setPixelSize(14);
    desc->setFont(descFont);
    desc->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::palette().secondaryText)));
    layout->addWidget(desc);
    layout->addStretch(1);

    // Made without a parent; addLayout below hands it to the card's layout, which then owns it.
    m_actions = new QVBoxLayout;
    m_actions->setSpacing(10);
    layout->addLayout(m_actions);
}

QHBoxLayout *CloudCardWidget::addProgressRow()
{
    m_status = new QLabel(this);
    QFont f = m_status->font();
    f.setPixelSize(12);
    m_status->setFont(f);
    m_status->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::palette().secondaryText)));
    m_progress = new QProgressBar(this);
    // The bar counts in thousandths, so a value of 250 from a manager draws a quarter-full bar.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    m_progress->setStyleSheet(
        QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                       "QProgressBar::chunk { background: %2; border-radius: 3px; }")
            .arg(Theme::palette().selectedRow.darker(104).name(), Theme::palette().accent.name()));
    // The bar sits in its own row with stretch 1, so controls a subclass adds to the returned row
    // sit to its right while the bar takes the remaining width.
    auto *barRow = new QHBoxLayout;
    barRow->setSpacing(8);
    barRow->addWidget(m_progress, 1);
    auto *progressRow = new QVBoxLayout;
    progressRow->setSpacing(4);
    progressRow->addWidget(m_status);
    progressRow->addLayout(barRow);
    m_actions->addLayout(progressRow);
    // Keep the card's height steady: the progress row only turns invisible.
    for (QWidget *w : {static_cast<QWidget *>(m_status), static_cast<QWidget *>(m_progress)}) {
        QSizePolicy p = w->sizePolicy();
        p.setRetainSizeWhenHidden(true);
        w->setSizePolicy(p);
    }
    // Starts hidden and at zero; because the size is kept when hidden, the card's height does not
    // change when a job later shows the row.
    showProgress(false);
    return barRow;
}

void CloudCardWidget::showProgress(bool running, const QString &text)
{
    // Hiding also clears the text and resets the bar to 0, so the next job starts from an empty
    // bar rather than where the last one ended.
    m_status->setText(running ? text : QString());
    m_status->setVisible(running);
    m_progress->setVisible(running);
    if (!running)
        m_progress->setValue(0);
}

void CloudCardWidget::showReportsOf(BaseCloudManager *manager)
{
    // The lambda ignores the signal's second argument, so both real outcomes and the cancel text
    // from askThenRetry arrive here. Each connection uses this card as context, so it ends when
    // the card is destroyed.
    connect(manager, &BaseCloudManager::reported, this,
            [this](const QString &message) { MessageBar::show(this, message); });
    // An encrypted archive the stored key does not open: the passphrase, then the same restore again.
    connect(manager, &BaseCloudManager::passphraseNeeded, this, [this, manager](bool wrong) {
        // `wrong` marks a passphrase that did not open the archive, so the dialog asks again
        // rather than asking for the first time.
        askThenRetry(this, manager, wrong ? PassphraseDialog::Purpose::OpenAgain : PassphraseDialog::Purpose::Open,
                     QStringLiteral("取消恢复"));
    });
    // A backup while the passphrase is asked each time: the passphrase, then the backup.
    connect(manager, &BaseCloudManager::backupPassphraseNeeded, this, [this, manager](bool wrong) {
        askThenRetry(this, manager, wrong ? PassphraseDialog::Purpose::OpenAgain : PassphraseDialog::Purpose::Seal,
                     QStringLiteral("取消备份"));
    });
}
