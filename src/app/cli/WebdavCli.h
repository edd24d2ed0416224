#pragma once

#include "backup/WebdavManager.h"
#include "base/Errors.h"
#include "webdav/WebDavClient.h"

#include <QFuture>
#include <QString>

// What the commands that reach the WebDAV account share.
class AppContext;

namespace CliCommands {

// Logs the stored WebDAV account in for `manager`; prints why not and returns false when it cannot.
bool loginStored(AppContext &ctx, WebdavManager &manager, const QString &command);
// Waits for a WebDAV future in this thread; a failure is rethrown as an OrvalenError naming the reason.
template <typename T> T awaitRemote(QFuture<T> future, const QString &command)
{
    try {
        return WebDavClient::await(future);
    } catch (const std::exception &e) {
        throw OrvalenError(command + QStringLiteral(": ") + WebdavManager::describe(e));
    }
}

} // namespace CliCommands
