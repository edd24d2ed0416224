#pragma once

#include "backup/WebdavManager.h"
#include "base/Errors.h"
#include "cli/WaitFor.h"

#include <QFuture>
#include <QString>

// What the commands that reach the WebDAV account share.
class AppContext;

namespace CliCommands {

// A manager for the stored WebDAV account's jobs over the context's network manager, job runner and store.
WebdavManager webdavManager(AppContext &ctx);
// Logs the stored WebDAV account in for `manager`; prints why not and returns false when it cannot.
bool loginStored(AppContext &ctx, WebdavManager &manager, const QString &command);
// Waits for a WebDAV future in this thread's event loop; a failure is rethrown as an OrvalenError naming the reason.
template <typename T> T awaitRemote(QFuture<T> future, const QString &command)
{
    try {
        return waitFor(future);
    } catch (const std::exception &e) {
        throw OrvalenError(command + QStringLiteral(": ") + WebdavManager::describe(e));
    }
}

} // namespace CliCommands
