/*
 * Builds the trash bar: the "回收站" title and a "清空" button. The button opens a confirmation dialog,
 * and only a confirmed answer sends EmptyTrash with an empty SearchInfo.
 */
#include "notes/NoteTrashTitle.h"

#include "controls/CircleButton.h"
#include "controls/ConfirmDialogUtil.h"
#include "notes/NoteTitleRoute.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

NoteTrashTitle::NoteTrashTitle(NoteAction action, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(NoteTitleRoute::titleLabel(QStringLiteral("回收站"), this), 1);
    m_clean = new CircleButton(
        QStringLiteral("清空"), QStringLiteral("assets/images/ic_trash_close.svg"),
        [this, action] {
            // The dialog may answer after the bar has been replaced or destroyed. In that case,
            // the guarded pointer is null and nothing is sent.
            QPointer<NoteTrashTitle> self(this);
            ConfirmDialogUtil::showConfirmDialog(this, [self, action](bool confirmed) {
                if (self && confirmed)
                    action(SearchInfo{}, NoteActionId::EmptyTrash);
            });
        },
        this);
    row->addWidget(m_clean, 0, Qt::AlignVCenter);
}
