#pragma once

#include <QWidget>

class AppImage;
class AppImageWidget;
class QLabel;
class UserProvider;

// The personal page: "个人中心" and a card that follows the signed-in account: "Hi，" with the
// nickname, the days since registration, the ID, and the account's picture in a circle.
class PersonalWidget final : public QWidget
{
    Q_OBJECT
public:
    // `user` outlives the page.
    PersonalWidget(AppImage &images, UserProvider *user, QWidget *parent = nullptr);

    QString greetingText() const;
    QString daysText() const;
    QString idText() const;
    AppImageWidget *avatar() const { return m_avatar; }

private:
    void refresh();

    UserProvider *m_user;
    QLabel *m_hi;
    QLabel *m_nickname;
    QLabel *m_days;
    QLabel *m_id;
    AppImageWidget *m_avatar;
};
