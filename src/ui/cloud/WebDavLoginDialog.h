#pragma once

#include "model/WebDavInfo.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;

// "登录WebDav": a preset address list, the address, the user name and the masked password.
// "登录" refuses an empty field with a bar ("url不能为空", "用户名不能为空", "密码不能为空") and
// otherwise accepts; result() is then the typed account with lastLoginTime -1. Nothing is sent.
class WebDavLoginDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit WebDavLoginDialog(const std::optional<WebDavInfo> &stored, QWidget *parent = nullptr);

    // The two preset addresses; each entry's key is the URL and its value its position.
    static QStringList presetUrls();

    std::optional<WebDavInfo> info() const { return m_info; }

    QComboBox *presets() const { return m_presets; }
    QLineEdit *urlEdit() const { return m_url; }
    QLineEdit *userEdit() const { return m_user; }
    QLineEdit *passwordEdit() const { return m_password; }
    QPushButton *loginButton() const { return m_login; }

private:
    void tryLogin();

    QComboBox *m_presets;
    QLineEdit *m_url;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QPushButton *m_login;
    std::optional<WebDavInfo> m_info;
};
