#include "app/AppContext.h"
#include "app/CoreStartup.h"
#include "backup/BackupJobRunner.h"
#include "base/BusyTracker.h"
#include "base/PlatformUtil.h"
#include "base/StartupProfile.h"
#include "cli/CliCommands.h"
#include "cli/WaitFor.h"
#include "desktop/QtTranslations.h"
#include "desktop/SingleWindow.h"
#include "editor/NoteWeatherFill.h"
#include "image/AppImage.h"
#include "math/MathRenderer.h"
#include "notes/NoteTrash.h"
#include "paths/AppPath.h"
#include "shell/HomePage.h"
#include "shell/MainWindow.h"
#include "shell/PageTable.h"
#include "state/SettingProvider.h"
#include "state/UserProvider.h"
#include "store/AppDB.h"
#include "theme/Theme.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDebug>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Waits until the window's data and pictures have arrived, then writes the PNG and quits.
void scheduleScreenshot(MainWindow *window, AppDB &db, const QString &file)
{
    auto *timer = new QTimer(window);
    auto quietTicks = std::make_shared<int>(0);
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, window, [=, &db] {
        ++*ticks;
        const bool idle = db.worker().pending() == 0 && BusyTracker::pending() == 0;
        *quietTicks = idle ? *quietTicks + 1 : 0;
        if ((*ticks >= 6 && *quietTicks >= 4) || *ticks >= 200) {
            timer->stop();
            const bool ok = window->grab().save(file, "PNG");
            if (!ok)
                CliCommands::err(QStringLiteral("orvalen: cannot write %1").arg(file));
            QCoreApplication::exit(ok ? 0 : 1);
        }
    });
    timer->start(50);
}

// Writes "ready" to stderr once the window shows its first screen of notes and the event loop is
// idle: the first load has ended, nothing waits on the database or in the background, the window
// has painted after that, and the events queued by then have run.
class ReadyWatcher final : public QObject
{
public:
    ReadyWatcher(MainWindow *window, AppDB &db) : QObject(window), m_window(window), m_db(db)
    {
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_done && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->window() == m_window && settled())
            QTimer::singleShot(0, this, &ReadyWatcher::check);
        return false;
    }

private:
    bool settled() const
    {
        return m_window->homePage()->isFirstLoadDone() && m_window->homePage()->isStyleLoaded() &&
               m_db.worker().pending() == 0 && BusyTracker::pending() == 0;
    }

    void check()
    {
        if (m_done || !settled())
            return;
        m_done = true;
        qApp->removeEventFilter(this);
        StartupProfile::mark("ready");
        std::fputs("ready\n", stderr);
        std::fflush(stderr);
    }

    MainWindow *m_window;
    AppDB &m_db;
    bool m_done = false;
};

// The window's options, for its parser and for "--help".
void describeWindowOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(CliCommands::usage());
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({QStringLiteral("data-dir"),
                      QStringLiteral("Keep documents, database and temporary files under DIR."),
                      QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("screenshot"),
                      QStringLiteral("Render the window offscreen into FILE (PNG) and exit."), QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("page"), QStringLiteral("Page to show: %1.").arg(PageTable::numberHelp()),
                      QStringLiteral("N"), QStringLiteral("1")});
    parser.addOption({QStringLiteral("size"), QStringLiteral("Window size for --screenshot."), QStringLiteral("WxH"),
                      QStringLiteral("1280x800")});
    parser.addOption({QStringLiteral("theme"),
                      QStringLiteral("Look for this run, not stored: light, dark or system (default: the stored one)."),
                      QStringLiteral("LOOK")});
}

} // namespace

int main(int argc, char *argv[])
{
    StartupProfile::mark("main");
    // The window and several commands hold the WebDAV password: no core dump may carry it.
    PlatformUtil::forbidCoreDumps();
    // Everything the diary writes (note.db and its journal, pictures, boxes, archives) is the user's
    // alone: files are made 0600 and folders 0700.
    PlatformUtil::makeFilesPrivate();
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const QString dataDir = CliCommands::takeDataDir(args);

    // A headless command: the first argument that is not an option names it.
    if (args.size() > 1 && CliCommands::isCommand(args[1])) {
        // A command that lays out pages needs fonts and so a QGuiApplication; without a display it
        // draws on the offscreen platform.
        std::unique_ptr<QCoreApplication> app;
        if (CliCommands::drawsPages(args[1])) {
            if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            app = std::make_unique<QGuiApplication>(argc, argv);
        } else {
            app = std::make_unique<QCoreApplication>(argc, argv);
        }
        QCoreApplication::setApplicationVersion(QStringLiteral(ORVALEN_VERSION));
        return CliCommands::run(args[1], args.mid(2), dataDir);
    }
    // A word that names no command is a mistake, not a request for the window.
    if (args.size() > 1 && !args[1].startsWith(QLatin1Char('-'))) {
        return CliCommands::unknownCommand(args[1]);
    }

    // Help and version are plain text: they need no display.
    const bool textOnly = std::any_of(args.cbegin() + 1, args.cend(), [](const QString &arg) {
        return arg == QLatin1String("-h") || arg == QLatin1String("--help") || arg == QLatin1String("--help-all") ||
               arg == QLatin1String("-v") || arg == QLatin1String("--version");
    });
    if (textOnly) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationVersion(QStringLiteral(ORVALEN_VERSION));
        QCommandLineParser parser;
        describeWindowOptions(parser);
        parser.process(args); // prints and exits
        return 0;
    }

    QApplication app(argc, argv);
    StartupProfile::mark("application made");
    QtTranslations::install();
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVALEN_VERSION));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Orvalen"));
    QGuiApplication::setDesktopFileName(QStringLiteral("io.orvalen.Orvalen"));

    QCommandLineParser parser;
    describeWindowOptions(parser);
    parser.process(args);
    if (!parser.positionalArguments().isEmpty()) {
        return CliCommands::unknownCommand(parser.positionalArguments().constFirst());
    }

    const QString screenshot = parser.value(QStringLiteral("screenshot"));
    const bool showDialogs = screenshot.isEmpty() && QGuiApplication::platformName() != QLatin1String("offscreen");
    auto fail = [&](const QString &title, const QString &message) {
        qCritical().noquote() << message;
        if (showDialogs)
            QMessageBox::critical(nullptr, title, message);
        return 1;
    };

    Theme::apply(app);
    StartupProfile::mark("theme applied");

    // Everything the window holds, owned here and closed in order when the event loop has ended.
    AppContext ctx;
    try {
        CoreStartup::prepareDataPaths(dataDir);
        // The storage work is small and happens once, before anything is shown.
        ctx.open();
        StartupProfile::mark("storage open");
    } catch (const std::exception &e) {
        const auto *step = dynamic_cast<const StartupError *>(&e);
        if (!step)
            return fail(QStringLiteral("Orvalen cannot start"), errorMessage(e));
        // A second start on the same diary brings its window to the front. When no window answers, a
        // command holds the diary, or the window is busy in the middle of a backup or restore.
        if (step->heldByAnotherCopy()) {
            if (screenshot.isEmpty() && SingleWindow::askToRaise(SingleWindow::socketPath(AppPath::getDocumentDir())))
                return 0;
            return fail(QStringLiteral("Orvalen 已在运行"),
                        QStringLiteral("这本日记正被另一个 Orvalen 窗口或命令使用，它可能正在备份或恢复。"
                                       "请回到那个窗口，或等它结束后再打开。\n\n%1")
                            .arg(step->path()));
        }
        return fail(QStringLiteral("Orvalen cannot start"),
                    QStringLiteral("%1\n\nPath: %2\nReason: %3").arg(step->step(), step->path(), step->reason()));
    }

    // A later start on this diary asks this window to come to the front (a screenshot has no window to show).
    std::unique_ptr<SingleWindow::Listener> listener;
    if (screenshot.isEmpty())
        listener = std::make_unique<SingleWindow::Listener>(SingleWindow::socketPath(AppPath::getDocumentDir()));

    SettingProvider settings(ctx.hive());
    UserProvider user(ctx.hive());
    // The look is in force before the window draws its first frame.
    settings.initThemeMode();
    if (parser.isSet(QStringLiteral("theme"))) {
        const QString look = parser.value(QStringLiteral("theme"));
        const QStringList looks{QStringLiteral("light"), QStringLiteral("dark"), QStringLiteral("system")};
        if (!looks.contains(look)) {
            CliCommands::err(QStringLiteral("orvalen: --theme takes light, dark or system"));
            return 2;
        }
        settings.overrideThemeMode(int(looks.indexOf(look)));
    }
    Theme::setMode(ThemeMode(settings.getThemeMode()));
    HomePage::startFirstLoad(ctx);
    // The window's own services; like the context, they outlive the window.
    NoteTrash trash(ctx.notes());
    NoteWeatherFill weather(ctx.hive(), ctx.network());
    AppImage images(ctx.network());
    MathRenderer math;
    const UiContext ui{ctx, trash, images, weather, math};
    // The window goes before the context: a job it started is stopped and waited for first.
    struct StopJobs
    {
        AppContext &ctx;
        ~StopJobs()
        {
            ctx.jobs().cancel();
            CliCommands::waitFor(ctx.jobs().idle());
        }
    } stopJobs{ctx};
    MainWindow window(ui, &settings, &user);
    StartupProfile::mark("window made");
    if (qEnvironmentVariableIntValue("ORVALEN_READY_SIGNAL") == 1)
        new ReadyWatcher(&window, ctx.db());

    if (!screenshot.isEmpty()) {
        const QStringList wh = parser.value(QStringLiteral("size")).split(QLatin1Char('x'));
        if (wh.size() == 2)
            window.resize(wh[0].toInt(), wh[1].toInt());
        window.setAttribute(Qt::WA_DontShowOnScreen);
    }
    window.show();
    StartupProfile::mark("window shown");
    // The search index is made or finished between the store's tasks while the window runs; a
    // command or a screenshot never waits for it.
    if (screenshot.isEmpty())
        ctx.db().searchIndex().setBackgroundBuild(true);
    if (listener)
        listener->setWindow(&window);
    // The window opens on the timeline; an unknown number keeps it.
    const PageEntry *page = PageTable::find(parser.value(QStringLiteral("page")).toInt());
    if (page && page->id != PageId::Timeline)
        window.showPage(page->id);
    if (!screenshot.isEmpty())
        scheduleScreenshot(&window, ctx.db(), screenshot);
    return app.exec();
}
