#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// A confirmation before something that cannot be undone: a title, a text, "取消" and "确定".
class ConfirmDialogUtil final
{
public:
    // Opens the dialog over `context`'s window without blocking; `done(true)` follows "确定",
    // `done(false)` any other way of closing it.
    static void showConfirmDialog(QWidget *context, const QString &title, const QString &text,
                                  std::function<void(bool)> done);
    // The same with buttons of their own: `rejectText` in place of "取消", `acceptText` of "确定".
    static void showConfirmDialog(QWidget *context, const QString &title, const QString &text,
                                  const QString &rejectText, const QString &acceptText, std::function<void(bool)> done);
    // The confirmation before the trash is emptied: "清空".
    static void showConfirmDialog(QWidget *context, std::function<void(bool)> done);

    // Test seam: the next dialog is not shown and answers `confirmed` at once (on the next turn
    // of the event loop).
    static void setNextAnswer(std::optional<bool> confirmed);
    // How many dialogs were asked for since the start (tests check that one was).
    static int shownCount();
    // The text of the last dialog asked for.
    static QString lastText();
};
