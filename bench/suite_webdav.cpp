// Built only with the test support library (its Apache fixture): ORVALEN_BUILD_TESTS.
#if __has_include("ApacheWebDav.h")

#include "ApacheWebDav.h"
#include "BenchContext.h"
#include "BenchRegistry.h"
#include "TestContext.h"

#include "webdav/WebDavClient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

namespace {

// The archive is exactly 40 chunks of 1 MiB: writeNoise writes it in 1 MiB steps, and mbPerS
// divides by this same byte count.
constexpr qint64 kArchiveBytes = 40LL * 1024 * 1024; // the size of the backup suite's archive
// Each transfer is timed this many times, and only the median is kept, so one slow run does not
// decide the row.
constexpr int kRepeats = 3;

// Fills `path` with kArchiveBytes of random bytes, overwriting any earlier file; returns false
// when the file cannot be opened or a write comes up short, and a partial file may then be left
// behind.
bool writeNoise(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The buffer can start uninitialized because fillRange overwrites every byte of it before each
    // write.
    QByteArray chunk(1024 * 1024, Qt::Uninitialized);
    for (qint64 written = 0; written < kArchiveBytes; written += chunk.size()) {
        // fillRange counts in 32-bit words, so 1 MiB / 4 = 262144 words cover the whole chunk.
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
        if (f.write(chunk) != chunk.size())
            return false;
    }
    return true;
}

// Median ms of `fn` over the repeats; -1 when any run fails.
double medianMs(const std::function<bool()> &fn)
{
    std::vector<double> runs;
    for (int i = 0; i < kRepeats; ++i) {
        QElapsedTimer t;
        t.start();
        // One failed run ends the measurement with -1, so a median is never taken over fewer than
        // kRepeats runs.
        if (!fn())
            return -1;
        // nsecsElapsed divided by 1e6 gives milliseconds with sub-millisecond precision.
        runs.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return BenchContext::median(runs);
}

// With -s curl prints no progress, and with -f an HTTP error gives a non-zero exit code, so true
// means the transfer finished within the wait and succeeded.
bool runCurl(const QStringList &args)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"), QStringList{QStringLiteral("-s"), QStringLiteral("-f")} + args);
    // 600000 ms is a ten-minute ceiling for one 40 MiB transfer.
    return curl.waitForFinished(600000) && curl.exitStatus() == QProcess::NormalExit && curl.exitCode() == 0;
}

QString mbPerS(double ms)
{
    // Example: 40 MiB in 2000 ms gives 40 / 2.0 = 20.0 MB/s.
    return QString::number(double(kArchiveBytes) / (1024.0 * 1024.0) / (ms / 1000.0), 'f', 1) + QStringLiteral(" MB/s");
}

// Each skip adds a note and returns before anything is recorded, so a machine without Apache still
// completes the benchmark run.
void runWebdav(BenchContext &ctx)
{
    if (!ApacheWebDav::isInstalled()) {
        ctx.note(QStringLiteral("webdav: skipped, apache2 with the dav modules is not installed"));
        return;
    }
    ApacheWebDav apache;
    if (!apache.start()) {
        ctx.note(QStringLiteral("webdav: skipped, apache2 did not start: ") + apache.errorText());
        return;
    }
    const QString local = QDir(ctx.dataDir()).filePath(QStringLiteral("webdav-bench.zip"));
    const QString back = QDir(ctx.dataDir()).filePath(QStringLiteral("webdav-back.zip"));
    if (!writeNoise(local)) {
        ctx.note(QStringLiteral("webdav: skipped, cannot write the archive"));
        return;
    }
    const QString remote = QStringLiteral("orvalen/bench-backup.zip");
    QNetworkAccessManager network;
    WebDavClient client({apache.url(ApacheWebDav::Auth::Basic), ApacheWebDav::user(), ApacheWebDav::password()},
                        network);
    // Turns a thrown exception from the awaited upload or download into false, which medianMs
    // reads as a failed run.
    auto attempt = [](const std::function<void()> &body) {
        try {
            body();
            return true;
        } catch (const std::exception &) {
            return false;
        }
    };
    // Uploads are timed before downloads so the remote file exists; every repeat writes to the
    // same remote path.
    const double up = medianMs([&] { return attempt([&] { TestContext::await(client.upload(local, remote)); }); });
    const double down = medianMs([&] { return attempt([&] { TestContext::await(client.download(remote, back)); }); });
    ctx.note(QStringLiteral("webdav: 40 MB archive to the local Apache, upload %1 (%2), download %3 (%4)")
                 .arg(up, 0, 'f', 1)
                 .arg(mbPerS(up))
                 .arg(down, 0, 'f', 1)
                 .arg(mbPerS(down)));

    // Without curl the two WebDAV rows are recorded with no ratio beside them.
    if (QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty()) {
        ctx.record(QStringLiteral("webdav upload 40 MB"), up);
        ctx.record(QStringLiteral("webdav download 40 MB"), down);
        ctx.note(QStringLiteral("webdav: curl is not installed, the comparison rows are skipped"));
        return;
    }
    const QString user = ApacheWebDav::user() + QLatin1Char(':') + ApacheWebDav::password();
    // curl uses its own remote name so that it never overwrites the archive the client uploaded;
    // the URL is fully encoded for the command line.
    const QString url = client.urlFor(QStringLiteral("orvalen/curl-backup.zip")).toString(QUrl::FullyEncoded);
    const double curlUp = medianMs([&] {
        return runCurl({QStringLiteral("-u"), user, QStringLiteral("-T"), local, url});
    });
    const double curlDown = medianMs([&] {
        return runCurl({QStringLiteral("-u"), user, QStringLiteral("-o"), back, url});
    });
    // The ratio is client time over curl time: 1200 ms against 1000 ms gives 1.2. When curl
    // failed, curlUp is -1 and the ratio is left out.
    ctx.record(QStringLiteral("webdav upload 40 MB"), up, curlUp > 0 ? std::optional(up / curlUp) : std::nullopt);
    ctx.record(QStringLiteral("webdav download 40 MB"), down,
               curlDown > 0 ? std::optional(down / curlDown) : std::nullopt);
    ctx.record(QStringLiteral("curl -T 40 MB"), curlUp);
    ctx.record(QStringLiteral("curl -o 40 MB"), curlDown);
    ctx.note(QStringLiteral("webdav: ratio to curl (goal 1.2 or less): upload %1, download %2")
                 .arg(up / curlUp, 0, 'f', 2)
                 .arg(down / curlDown, 0, 'f', 2));
    // The local archive and its downloaded copy are removed only on this path, after the curl
    // rows.
    QFile::remove(local);
    QFile::remove(back);
}

// Registers the suite under the name "webdav" when the program starts up.
BenchRegistrar reg{"webdav", &runWebdav};

} // namespace

#endif
