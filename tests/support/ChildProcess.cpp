/*
 * Forks a child to run test work and turns a lock refusal seen there into an exit code, so the
 * parent checks a single status for the whole child run.
 */
#include "ChildProcess.h"

#include "base/Errors.h"

#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

namespace ChildProcess {

void verifyExitsZero(const std::function<int()> &body)
{
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // The code stays 3 when body throws.
        int code = 3;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
}

int lockRefusal(const std::function<void()> &open, const QString &lockPath)
{
    try {
        open();
        return 1;
    } catch (const BoxError &e) {
        return e.message().contains(lockPath) &&
                       e.message().endsWith(QStringLiteral("locked by another running copy of Orvalen"))
                   ? 0
                   : 2;
    } catch (...) {
        return 3;
    }
}

} // namespace ChildProcess
