/*
 * Builds the picture dialog and runs its action. The typed address or a picked file's path goes to
 * run, which disables both action buttons until the action's future answers and accepts the dialog
 * only on true. A file-local, process-wide NextPick can stand in for the native file dialog for
 * exactly one pick.
 */
#include "editor/SelectPictureDialog.h"

#include "controls/DialogButtonRow.h"
#include "notetext/PictureUtil.h"
#include "theme/Theme.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {
// `set` tells an empty answer apart from no answer: set with no list means a cancelled pick, while
// unset means the native dialog is shown.
struct NextPick
{
    bool set = false;
    std::optional<QStringList> picked;
};

NextPick &nextPick()
{
    static NextPick next;
    return next;
}
} // namespace

void SelectPictureDialog::setNextFileNames(std::optional<QStringList> picked)
{
    nextPick() = {true, std::move(picked)};
}

SelectPictureDialog::SelectPictureDialog(Action action, QWidget *parent) : QDialog(parent), m_action(std::move(action))
{
    setObjectName(QStringLiteral("selectPictureDialog"));
    setWindowTitle(QStringLiteral("选择图片"));
    setStyleSheet(Theme::qss(QStringLiteral("QDialog { background: @card; }")));

    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("选择图片"), this);
    QFont f = title->font();
    f.setPixelSize(18);
    f.setWeight(QFont::Bold);
    title->setFont(f);
    layout->addWidget(title);

    m_url = new QLineEdit(this);
    m_url->setObjectName(QStringLiteral("urlField"));
    m_url->setPlaceholderText(QStringLiteral("链接URL"));
    m_url->setMinimumWidth(300);
    m_url->setMaximumHeight(130);
    layout->addWidget(m_url);

    auto *row = new DialogButtonRow;
    auto *cancel = row->addButton(QStringLiteral("取消"), QStringLiteral("cancelButton"));
    row->addSpacing(30);
    m_local = row->addButton(QStringLiteral("本地图片"), QStringLiteral("localButton"));
    m_update = row->addButton(QStringLiteral("更新"), QStringLiteral("updateButton"));
    m_update->setDefault(true);
    layout->addLayout(row);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_local, &QPushButton::clicked, this, &SelectPictureDialog::pickLocal);
    connect(m_update, &QPushButton::clicked, this, &SelectPictureDialog::submitUrl);
}

SelectPictureDialog *SelectPictureDialog::selectPictureDialog(QWidget *parent, Action action)
{
    auto *dialog = new SelectPictureDialog(std::move(action), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    return dialog;
}

void SelectPictureDialog::pickLocal()
{
    if (m_busy)
        return;
    std::optional<QStringList> picked;
    if (nextPick().set) {
        picked = std::move(nextPick().picked);
        // Resetting after the take makes the stored answer serve a single pick only.
        nextPick() = {};
    } else {
        const QString file = QFileDialog::getOpenFileName(
            this, QStringLiteral("本地图片"), QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
            QStringLiteral("图片 (*.png *.jpg *.jpeg *.PNG *.JPG *.JPEG);;所有文件 (*)"));
        // An empty name from the native dialog means it was cancelled, so nothing runs.
        if (!file.isEmpty())
            picked = QStringList{file};
    }
    if (!picked)
        return;
    // A pick that PictureUtil::isPickerPicture rejects leaves the dialog as it is; otherwise only
    // the first path is handed on.
    if (!PictureUtil::isPickerPicture(picked))
        return;
    run(picked->first());
}

void SelectPictureDialog::submitUrl()
{
    if (!m_busy)
        run(m_url->text());
}

void SelectPictureDialog::run(const QString &text)
{
    // Without an action nothing happens and the buttons stay enabled.
    if (!m_action)
        return;
    m_busy = true;
    m_local->setEnabled(false);
    m_update->setEnabled(false);
    QPointer<SelectPictureDialog> self(this);
    // A failed future counts as false, so the buttons come back and the dialog stays open. The
    // QPointer check skips the rest if the dialog was deleted in the meantime.
    m_action(text).onFailed([] { return false; }).then(this, [self](bool taken) {
        if (!self)
            return;
        self->m_busy = false;
        self->m_local->setEnabled(true);
        self->m_update->setEnabled(true);
        if (taken)
            self->accept();
    });
}
