// A child process for the crash tests of restore: run as
//   restore_crash_helper restore DATA_DIR ARCHIVE STEP   restore ARCHIVE, killing itself with SIGKILL at STEP
//   restore_crash_helper start DATA_DIR                 the storage start-up of the window and the commands
// Exits 3 when the restore finished without passing STEP, 1 on any failure.
#include "TestContext.h"
#include "app/AppContext.h"
#include "app/CoreStartup.h"
#include "backup/AssetItem.h"
#include "backup/AssetSwap.h"
#include "backup/LocalManager.h"
#include "paths/AppPath.h"
#include "store/AppDB.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

QByteArray g_crashAt;

void crashAt(const char *step)
{
    if (g_crashAt == step)
        ::kill(::getpid(), SIGKILL);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return 2;
    QStandardPaths::setTestModeEnabled(true);
    AppPath::setDataRoot(args[1]);
    try {
        TestContext::shared().open();
        if (args[0] == QLatin1String("start"))
            return 0;
        if (args[0] != QLatin1String("restore") || args.size() != 4)
            return 2;
        g_crashAt = args[3].toUtf8();
        AssetSwap::setStepHook(crashAt);
        AssetItem item;
        item.localPath = args[2];
        LocalManager manager(TestContext::jobs(), TestContext::tables());
        TestContext::await(manager.restore(item));
        TestContext::shared().shutdown();
        return 3;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
