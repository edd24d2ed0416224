#pragma once

class NoteHive;

#include <QtGlobal>

#include <cstdint>
#include <functional>

class QNetworkAccessManager;
class QTimer;
class QWidget;
class UserProvider;

// The WeChat QR sign-in: the choice dialog, the QR page in the browser, then a check of the
// service every second until it answers with the account.
class LoginUtil final
{
public:
    // Starts the flow from `context`. `started` later gets the polling timer (a child of
    // `context`, so it stops when `context` goes away; the holder may stop and delete it sooner),
    // or null when nothing was started: an account is already signed in, the dialog was closed
    // without a choice, or the service is not configured. On the first successful check the
    // account goes to `user`, `done` runs once, and the WebDAV account is fetched.
    // The service is asked through `network`, which outlives the flow.
    static void doLogin(QNetworkAccessManager &network, QWidget *context, UserProvider *user,
                        std::function<void()> done, std::function<void(QTimer *)> started);
    // Fetches the WebDAV account the service holds for `userId` and stores it; an answer that is
    // not a success, or that cannot be read, leaves the stored account as it was.
    static void loadWebdavInfo(QNetworkAccessManager &network, NoteHive &hive, int64_t userId);

    static constexpr int pollIntervalMs = 1000;
};
