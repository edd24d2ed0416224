#pragma once

#include "model/WebDavInfo.h"

#include <QDialog>
#include <QFuture>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "登录WebDav": a preset address list, the address, the user name and the masked password.
// "登录" refuses an empty field with a bar ("url不能为空", "用户名不能为空", "密码不能为空"). Then,
// with a `check`, the dialog waits for it with every field kept: it accepts with the checked
// account, or stays open and names the cause in its notice line and the bar. A server that only
// takes Basic over plain http gets the notice "此服务器使用明文密码（Basic），建议使用 https" before
// any password is sent; "仍然登录" then logs in with that address. Without a check the dialog
// accepts the typed account (lastLoginTime -1) at once.
class WebDavLoginDialog final : public QDialog
{
    Q_OBJECT
public:
    // Asks the server whether the typed account answers; yields it with its login time.
    using Check = std::function<QFuture<WebDavInfo>(const WebDavInfo &typed, bool allowPlainBasic)>;

    explicit WebDavLoginDialog(const std::optional<WebDavInfo> &stored, QWidget *parent = nullptr, Check check = {});

    // The two preset addresses; each entry's key is the URL and its value its position.
    static QStringList presetUrls();

    std::optional<WebDavInfo> info() const { return m_info; }

    QComboBox *presets() const { return m_presets; }
    QLineEdit *urlEdit() const { return m_url; }
    QLineEdit *userEdit() const { return m_user; }
    QLineEdit *passwordEdit() const { return m_password; }
    QPushButton *loginButton() const { return m_login; }
    QLabel *notice() const { return m_notice; }

private:
    void tryLogin();
    void setChecking(bool checking);

    QComboBox *m_presets;
    QLineEdit *m_url;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QPushButton *m_login;
    QLabel *m_notice;
    Check m_check;
    QString m_plainBasicUrl; // the address whose plain-text password the user was warned about
    std::optional<WebDavInfo> m_info;
};
