#pragma once

#include "store/DiaryTables.h"

#include <QFuture>
#include <QTest>

class AppContext;
class BackupJobRunner;
class QNetworkAccessManager;

// The application context of a test process, as `main` makes one for the window: its store, boxes,
// network manager and backup job runner. Made on first use and kept for the whole process; each test
// opens it in its own data folder (directly, or through AppInstanceFixture) and shuts it down again.
namespace TestContext {

AppContext &shared();
QNetworkAccessManager &network();
BackupJobRunner &jobs();
// The tables of the application's database.
DiaryTables tables();

// Runs this thread's event loop until `future` has finished (the stages of a job and the network
// answers continue on this thread), then yields its result or rethrows its failure. Gives up
// after five minutes, failing the test rather than hanging.
template <typename T> T await(QFuture<T> future)
{
    if (!QTest::qWaitFor([&future] { return future.isFinished(); }, 5 * 60 * 1000))
        qFatal("a future did not finish");
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

} // namespace TestContext
