#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QDialog;
class QWidget;

// The dialogs of the category page. Every dialog is opened window-modal without blocking the
// caller and deletes itself when closed.
class CategoryDialogUtil final
{
public:
    // Runs with the two texts; the dialog closes when the returned future succeeds and stays open
    // (with what was typed) when it fails.
    using ConfirmAction = std::function<QFuture<void>(const QString &name, const QString &desc)>;
    // Runs with the picture's path or address; the dialog closes when the future yields true.
    using PictureAction = std::function<QFuture<bool>(const QString &text)>;

    // "新增": name and description fields starting with the given texts, "取消" and "增加".
    static QDialog *createCategoryDialog(QWidget *parent, const QString &name, const QString &desc,
                                         ConfirmAction confirm);
    // "编辑": the same fields, "取消" and "更新".
    static QDialog *createUpdateDialog(QWidget *parent, const QString &name, const QString &desc,
                                       ConfirmAction confirm);
    // "选择图片": an address field; "更新" runs `action` with its text, "本地图片" picks a picture file,
    // copies it into the picture folder and runs `action` with the copy's path.
    static QDialog *selectPictureDialog(QWidget *parent, PictureAction action);

    // Test seam: the answer the next native file dialog gives instead of opening (an empty text is a
    // cancelled dialog). Used once.
    static void setNextFileName(const QString &fileName);
    // The native "pick one file" dialog, or the seam's answer: none when cancelled.
    static std::optional<QStringList> pickFile(QWidget *parent);
};
