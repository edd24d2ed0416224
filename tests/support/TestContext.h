#pragma once

#include "store/DiaryTables.h"

#include <QFuture>
#include <QTest>

class AppContext;
class BackupJobRunner;
class QNetworkAccessManager;

// The application context of a storage test process: its network manager and backup job runner, over
// the database the test's fixtures open and close. Made on first use and kept for the whole process.
// Widget tests take AppInstanceFixture's context instead.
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
