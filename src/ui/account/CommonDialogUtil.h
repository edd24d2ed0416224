#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The sign-in choice: "登录Orvalen", "未注册用户自动注册" and the WeChat icon, which closes the
// dialog with the choice "wechat". While the online service is not configured the dialog says so
// and names the missing settings instead of offering the icon.
class CommonDialogUtil final
{
public:
    // Opens the dialog over `context`'s window without blocking; `done` gets the choice, or an
    // empty text when the dialog was closed any other way. Not called once `context` is gone.
    static void showLoginDialog(QWidget *context, std::function<void(const QString &choice)> done);

    // Test seam: the next dialog is not shown and answers `choice` at once (on the next turn of
    // the event loop).
    static void setNextChoice(std::optional<QString> choice);
    // How many dialogs were asked for since the start.
    static int shownCount();
};
