#pragma once

#include <QDialog>
#include <QFuture>
#include <QStringList>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;

// "选择图片": a web address typed in, or a picture picked from disk ("本地图片"). The action gets
// the address or the picked file's path and answers later whether it took it; the dialog closes
// on true and stays open on false. Serves the editor's picture button and the category covers.
class SelectPictureDialog final : public QDialog
{
    Q_OBJECT
public:
    using Action = std::function<QFuture<bool>(const QString &)>;

    SelectPictureDialog(Action action, QWidget *parent = nullptr);

    // Opens the dialog window-modal without blocking; it deletes itself when closed.
    static SelectPictureDialog *selectPictureDialog(QWidget *parent, Action action);

    // Test seam: the answer the next "本地图片" takes in place of the native file dialog
    // (none: cancelled). Consumed by one use.
    static void setNextFileNames(std::optional<QStringList> picked);

    QLineEdit *urlField() const { return m_url; }
    void pickLocal();
    void submitUrl();

private:
    void run(const QString &text);

    Action m_action;
    QLineEdit *m_url;
    QPushButton *m_local;
    QPushButton *m_update;
    bool m_busy = false;
};
