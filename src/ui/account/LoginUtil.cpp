/*
 * Drives the QR sign-in. doLogin returns at once when an account is held; otherwise it opens the
 * choice dialog. On a non-empty choice with the service configured, it opens the QR page for a
 * fresh UUID and starts a one-second timer parented to the context. Each tick calls check, which
 * asks the service asynchronously. The first signed-in answer stops the timer and schedules its
 * deletion, stores the parsed account in the UserProvider, runs `done` and then fetches the WebDAV
 * account. Failed checks are only logged, so polling goes on until success or until the timer's
 * owner goes away.
 */
#include "account/LoginUtil.h"

#include "account/CommonDialogUtil.h"
#include "account/UrlLauncher.h"
#include "app/AppContext.h"
#include "base/DiaryLog.h"
#include "base/Errors.h"
#include "model/UserInfo.h"
#include "prefs/NoteHive.h"
#include "service/ConfigApi.h"
#include "service/WechatApi.h"
#include "state/UserProvider.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QWidget>

namespace {

// One check of the service; the first successful answer stops `timer` and signs in.
void check(QNetworkAccessManager &network, QTimer *timer, const QString &address, UserProvider *user,
           const std::function<void()> &done)
{
    qInfo().noquote() << "timer";
    WechatApi::checkLogin(network, address)
        .then(timer,
              [&network, timer, user, done](const NetWorkResp &resp) {
                  // Checks answered after the first success find the timer stopped.
                  if (!timer->isActive() || !WechatApi::isSignedIn(resp))
                      return;
                  // Stopped before the payload is read, so answers still in flight return at the
                  // isActive check whatever this one contains.
                  timer->stop();
                  timer->deleteLater();
                  // Only an object answer with a "data" member is read into an account.
                  if (!resp.data.is_object() || !resp.data.contains("data"))
                      return;
                  UserInfo info;
                  try {
                      info = UserInfo::from(resp.payload());
                  } catch (const std::exception &e) {
                      qInfo().noquote() << "sign-in answer not read: " + errorMessage(e);
                      return;
                  }
                  // `done` runs after setUser, so it sees the new account; the WebDAV fetch takes
                  // the id back from the provider.
                  user->setUser(info);
                  done();
                  if (const std::optional<UserInfo> held = user->getUser())
                      LoginUtil::loadWebdavInfo(network, user->hive(), held->userId);
              })
        .onFailed(timer, [](const std::exception &e) {
            // Dropped: the next tick checks again.
            qInfo().noquote() << "sign-in check failed: " + errorMessage(e);
        });
}

} // namespace

void LoginUtil::doLogin(QNetworkAccessManager &network, QWidget *context, UserProvider *user,
                        std::function<void()> done, std::function<void(QTimer *)> started)
{
    Q_ASSERT(context && user);
    // Already signed in: `started` gets null and no dialog opens.
    if (user->getUser()) {
        started(nullptr);
        return;
    }
    QPointer<QWidget> guard(context);
    CommonDialogUtil::showLoginDialog(context, [&network, guard, user, done, started](const QString &choice) {
        if (!guard)
            return;
        if (choice.isEmpty()) {
            started(nullptr);
            return;
        }
        // Checked again here because a canned choice from the test seam skips the dialog, and with
        // it the dialog's own not-configured branch.
        const QStringList missing = WechatApi::missingSettings();
        if (!missing.isEmpty()) {
            qInfo().noquote() << "sign-in not configured: " + missing.join(QStringLiteral(", "));
            started(nullptr);
            return;
        }
        // The same UUID goes into both the QR page address and the polled address.
        const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        qCInfo(lcDiary).noquote() << "uuid = " + uuid;
        UrlLauncher::open(QUrl(WechatApi::getLoginUrl(uuid)));
        const QString address = WechatApi::checkAddress(uuid);

        // Parented to the context, so polling ends with the window; `network` is captured by
        // reference and must outlive the timer.
        auto *timer = new QTimer(guard.data());
        timer->setInterval(pollIntervalMs);
        QObject::connect(timer, &QTimer::timeout, timer,
                         [&network, timer, address, user, done] { check(network, timer, address, user, done); });
        timer->start();
        started(timer);
    });
}

void LoginUtil::loadWebdavInfo(QNetworkAccessManager &network, NoteHive &hive, int64_t userId)
{
    // Replies are delivered in the application object's context, so storing does not depend on any
    // widget; `hive` is captured by reference and must outlive the request.
    ConfigApi::getConfig(network, {{"userId", userId}})
        .then(QCoreApplication::instance(),
              [&hive](const NetWorkResp &resp) {
                  try {
                      if (const std::optional<WebDavInfo> info = ConfigApi::webDavInfoFrom(resp))
                          hive.putWebDav(*info);
                  } catch (const std::exception &e) {
                      qInfo().noquote() << "webdav account not stored: " + errorMessage(e);
                  }
              })
        .onFailed(QCoreApplication::instance(), [](const std::exception &e) {
            qInfo().noquote() << "webdav account request failed: " + errorMessage(e);
        });
}
