#pragma once

#include <QFuture>
#include <QString>

#include <functional>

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
    // "选择图片" (the editor's picture dialog): "更新" runs `action` with the typed address or path,
    // "本地图片" with the path of a picked picture file.
    static QDialog *selectPictureDialog(QWidget *parent, PictureAction action);
};
