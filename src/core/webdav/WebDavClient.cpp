/*
 * Runs WebDAV operations for one account over a shared QNetworkAccessManager. Each public method
 * chains asynchronous requests through send and resolves a QPromise it returns as a QFuture. send
 * builds the request and adds credentials from m_auth. It guards the reply with a stall timer, a
 * minimum-rate window and an optional cancel poll, and streams 200 GET bodies to a file through
 * SaveSink. It re-sends after a first or stale 401 challenge, then hands an Answer to its
 * callback. failure turns an unsuccessful Answer into a WebDavError. upload and put check the
 * remote size after PUT and delete the remote file when a later step fails.
 */
#include "webdav/WebDavClient.h"

#include "webdav/MultiStatus.h"
#include "webdav/WebDavError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPromise>
#include <QStorageInfo>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <optional>

namespace {

// Both limits are process-wide atomics, read when each request starts, so a change applies to
// requests sent after it.
std::atomic<int> g_stallTimeoutMs{60 * 1000};
std::atomic<int> g_minimumRate{1024};
constexpr int kCancelPollMs = 100;
// Uploads up to this size are read into memory and sent as one buffer.
constexpr qint64 kSentWhole = 4 * 1024 * 1024;

// The same PROPFIND body serves listing, verification and account checks: name, type, size,
// content type, ETag and modification time.
const QByteArray kPropfindBody = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                 "<d:propfind xmlns:d=\"DAV:\"><d:prop>"
                                 "<d:displayname/><d:resourcetype/><d:getcontentlength/><d:getcontenttype/>"
                                 "<d:getetag/><d:getlastmodified/>"
                                 "</d:prop></d:propfind>\n";

// The promise is started at once, so the returned future reports itself running before any answer
// arrives.
template <typename T> std::shared_ptr<QPromise<T>> startedPromise()
{
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    return promise;
}

template <typename T> void fail(const std::shared_ptr<QPromise<T>> &promise, std::exception_ptr error)
{
    promise->setException(error);
    promise->finish();
}

// Whether a file's error text says that its disk is full.
bool isDiskFull(const QString &errorText)
{
    // Matches only when the file's error text equals the system message for ENOSPC exactly.
    return errorText == qt_error_string(ENOSPC);
}

// The size of a file to upload; when it is no file, none and `promise` has failed.
std::optional<qint64> sizeToSend(const std::shared_ptr<QPromise<void>> &promise, const QString &localFile)
{
    const QFileInfo local(localFile);
    if (local.isFile())
        return local.size();
    fail(promise, std::make_exception_ptr(
                      WebDavError(WebDavError::Kind::LocalFile, QStringLiteral("%1 is not a file").arg(localFile))));
    return std::nullopt;
}

QString folderPart(const QString &remotePath)
{
    // Example: "/a/b/c.txt" becomes "a/b/c.txt" with its last slash at 3, giving "a/b/". "/c.txt"
    // has no slash left and gives an empty folder, meaning the root.
    QString path = remotePath;
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash > 0 ? path.left(slash + 1) : QString();
}

QString fileName(const QString &remotePath)
{
    // With no slash, lastIndexOf gives -1 and the whole path is the name. A path ending in "/"
    // gives an empty name.
    return remotePath.mid(remotePath.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

// The authenticator learns from the account URL whether requests go over plain http, which decides
// the PlainBasic refusal.
WebDavClient::WebDavClient(Account account, QNetworkAccessManager &network, QObject *parent)
    : QObject(parent), m_account(std::move(account)), m_nam(&network),
      m_auth(m_account.username, m_account.password, m_account.policy,
             QUrl(m_account.url.trimmed()).scheme().toLower() == QLatin1String("http"))
{
    m_account.password.clear(); // the authenticator holds the one copy this client keeps
}

WebDavClient::~WebDavClient() = default;

int WebDavClient::stallTimeoutMs()
{
    return g_stallTimeoutMs.load();
}

void WebDavClient::setStallTimeoutMs(int ms)
{
    g_stallTimeoutMs.store(ms);
}

int WebDavClient::minimumRate()
{
    return g_minimumRate.load();
}

void WebDavClient::setMinimumRate(int bytesPerSecond)
{
    g_minimumRate.store(bytesPerSecond);
}

void WebDavClient::setCancelCheck(std::function<bool()> canceled)
{
    m_canceled = std::move(canceled);
}

bool WebDavClient::isUsableUrl(const QString &url)
{
    // StrictMode rejects malformed URLs. Only http and https with a non-empty host are usable.
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    return u.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !u.host().isEmpty();
}

QString WebDavClient::displayUrl(const QString &url)
{
    return QUrl(url.trimmed(), QUrl::TolerantMode).toDisplayString(QUrl::RemoveUserInfo);
}

QUrl WebDavClient::urlFor(const QString &path) const
{
    // User info, query and fragment of the account URL never reach a request URL.
    const QUrl base = QUrl(m_account.url.trimmed(), QUrl::TolerantMode)
                          .adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
    QByteArray joined = base.toEncoded();
    while (joined.endsWith('/'))
        joined.chop(1);
    QByteArrayList segments;
    for (const QString &segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        segments.append(QUrl::toPercentEncoding(segment));
    joined += '/' + segments.join('/');
    if (path.endsWith(QLatin1Char('/')) && !segments.isEmpty())
        joined += '/';
    return QUrl::fromEncoded(joined, QUrl::StrictMode);
}

// Streams a 200 body into a call's file, within the room its disk had when the request began.
struct WebDavClient::SaveSink
{
    QFile *file = nullptr;
    qint64 room = -1; // free bytes on the file's disk; -1 when unknown
    qint64 written = 0;
    QString failed; // why writing stopped; empty while it goes on
    bool diskFull = false;

    // With room unknown (-1), every chunk fits.
    bool fits(qint64 more) const { return room < 0 || written + more <= room; }
    void refuse()
    {
        // Only the first reason for stopping is kept; a later refusal does not overwrite a write
        // error.
        if (failed.isEmpty()) {
            failed = QStringLiteral("the answer does not fit into the free space of the disk");
            diskFull = true;
        }
    }
    bool write(const QByteArray &chunk)
    {
        if (!failed.isEmpty() || !fits(chunk.size()))
            return false;
        // A short write keeps the file's error text, and the disk-full flag is derived from it.
        if (file->write(chunk) != chunk.size()) {
            failed = file->errorString();
            diskFull = isDiskFull(failed);
            return false;
        }
        written += chunk.size();
        return true;
    }
};

// Counts the bytes a request moves in each window of the stall time-out. A window in which the
// body moved, but by fewer bytes than the minimum rate asks, while more was still to come, ends
// the request: a trickle of bytes keeps the stall timer from firing, not the transfer alive.
struct WebDavClient::Pace
{
    // receiveTotal starts at -1, meaning the download length is unknown.
    qint64 sent = 0, sendTotal = 0, received = 0, receiveTotal = -1, moved = 0;
    void upload(qint64 now, qint64 total)
    {
        moved += qMax<qint64>(0, now - sent);
        sent = now;
        sendTotal = total;
    }
    void download(qint64 now, qint64 total)
    {
        moved += qMax<qint64>(0, now - received);
        received = now;
        receiveTotal = total;
    }
    bool midway() const
    {
        // A transfer is midway while an upload has bytes left, or a started download has an
        // unknown or unreached total.
        return (sendTotal > 0 && sent < sendTotal) || (received > 0 && (receiveTotal < 0 || received < receiveTotal));
    }
};

std::shared_ptr<WebDavClient::Pace> WebDavClient::watchPace(QNetworkReply *reply, std::shared_ptr<Abort> aborted)
{
    auto pace = std::make_shared<Pace>();
    const int windowMs = stallTimeoutMs();
    // The floor is the byte count one window must reach: 1024 bytes per second over a 60 000 ms
    // window gives 61 440 bytes.
    const qint64 floor = qint64(minimumRate()) * windowMs / 1000;
    auto *window = new QTimer(reply);
    connect(window, &QTimer::timeout, reply, [reply, pace, floor, aborted] {
        // A window with no movement at all is left to the stall timer. The count restarts every
        // window, whatever the outcome.
        if (pace->moved > 0 && pace->moved < floor && pace->midway()) {
            *aborted = Abort::TooSlow;
            reply->abort();
        }
        pace->moved = 0;
    });
    window->start(windowMs);
    return pace;
}

void WebDavClient::send(const Call &call, Done done, int authRetries)
{
    const QUrl url = urlFor(call.path);
    QNetworkRequest request(url);
    // Redirects are not followed; a 3xx answer comes back as the answer's status.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // The manager is shared: no cookie of another request goes along, none is kept.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    for (const auto &[name, value] : call.headers)
        request.setRawHeader(name, value);
    // The Digest uri must match the request target exactly, so it is the fully encoded path plus
    // query.
    QByteArray target = url.path(QUrl::FullyEncoded).toUtf8();
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toUtf8();
    const QByteArray authorization = m_auth.authorization(call.method, target);
    if (!authorization.isEmpty())
        request.setRawHeader("Authorization", authorization);

    QNetworkReply *reply = nullptr;
    if (!call.uploadFile.isEmpty()) {
        auto *file = new QFile(call.uploadFile);
        if (!file->open(QIODevice::ReadOnly)) {
            Answer answer;
            answer.errorText = QStringLiteral("cannot read %1: %2").arg(call.uploadFile, file->errorString());
            delete file;
            done(answer);
            return;
        }
        request.setHeader(QNetworkRequest::ContentLengthHeader, file->size());
        // Every upload progress signal is asked for only when the caller passed a progress
        // callback.
        request.setAttribute(QNetworkRequest::EmitAllUploadProgressSignalsAttribute, bool(call.progress));
        if (file->size() <= kSentWhole) {
            // A small file goes over as one buffer: streamed from a file, the network thread asks
            // this one for every few kilobytes, which made a 2 MB upload take tens of milliseconds.
            const QByteArray bytes = file->readAll();
            delete file;
            reply = m_nam->sendCustomRequest(request, call.method, bytes);
        } else {
            // A large file is streamed from disk. Parenting it to the reply deletes it with the
            // reply.
            reply = m_nam->sendCustomRequest(request, call.method, file);
            file->setParent(reply);
        }
    } else if (call.method == "GET") {
        reply = m_nam->get(request);
    } else {
        reply = m_nam->sendCustomRequest(request, call.method, call.body);
    }
    // The request goes with this client: a client let go aborts what it still has in flight.
    reply->setParent(this);

    // The single-shot stall timer is restarted by every progress signal and readyRead. It fires
    // only after stallTimeoutMs with no activity at all.
    auto *stall = new QTimer(reply);
    stall->setSingleShot(true);
    stall->setInterval(stallTimeoutMs());
    // Shared by the stall, pace and cancel handlers and by finished, so the answer can tell why
    // the reply was aborted.
    auto aborted = std::make_shared<Abort>(Abort::None);
    connect(stall, &QTimer::timeout, reply, [reply, aborted] {
        *aborted = Abort::Stalled;
        reply->abort();
    });
    stall->start();
    auto restart = [stall] { stall->start(); };
    auto pace = watchPace(reply, aborted);
    connect(reply, &QNetworkReply::uploadProgress, stall, [restart, call, pace](qint64 sent, qint64 total) {
        restart();
        pace->upload(sent, total);
        // Upload progress is reported only for file uploads with a known total. Download progress,
        // below, is reported only when the body is saved to a file.
        if (call.progress && !call.uploadFile.isEmpty() && total > 0)
            call.progress(sent, total);
    });
    connect(reply, &QNetworkReply::downloadProgress, stall, [restart, call, pace](qint64 received, qint64 total) {
        restart();
        pace->download(received, total);
        if (call.progress && call.saveTo && received > 0)
            call.progress(received, total);
    });
    if (m_canceled) {
        auto *poll = new QTimer(reply);
        // The cancel check is polled every 100 ms; when it says yes, the reply is aborted as
        // Canceled.
        connect(poll, &QTimer::timeout, reply, [reply, aborted, canceled = m_canceled] {
            if (canceled()) {
                *aborted = Abort::Canceled;
                reply->abort();
            }
        });
        poll->start(kCancelPollMs);
    }
    auto body = std::make_shared<QByteArray>();
    auto sink = std::make_shared<SaveSink>();
    if (call.saveTo) {
        sink->file = call.saveTo;
        // Free space is measured once, at the start, on the disk of the target file's folder.
        const QStorageInfo disk(QFileInfo(call.saveTo->fileName()).absolutePath());
        sink->room = disk.isValid() ? disk.bytesAvailable() : -1;
    }
    connect(reply, &QNetworkReply::readyRead, reply, [reply, restart, call, body, sink] {
        restart();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Only 200 bodies go to the file. Any other body, such as an error page, is kept in
        // memory. Once that buffer reaches 16 MiB, further data is read and dropped.
        if (call.saveTo && status == 200) {
            // A body declared larger than the free space is refused before a byte is written.
            const qint64 declared = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            if ((sink->written == 0 && !sink->fits(declared)) || !sink->write(reply->readAll())) {
                sink->refuse();
                reply->abort();
            }
        } else if (body->size() < 16 * 1024 * 1024) {
            body->append(reply->readAll());
        } else {
            reply->readAll();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, call, done, authRetries, aborted, body, sink] {
        reply->deleteLater();
        Answer answer;
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        // Data still unread when the reply finishes is handled like any other chunk.
        const QByteArray rest = reply->isOpen() ? reply->readAll() : QByteArray();
        if (call.saveTo && answer.status == 200 && sink->failed.isEmpty())
            sink->write(rest);
        else
            body->append(rest);
        answer.body = *body;
        answer.error = reply->error();
        answer.errorText = reply->errorString();
        answer.aborted = *aborted;
        // A body cut off (aborted here, or the connection lost) is no answer, whatever its status.
        if (answer.aborted != Abort::None ||
            (answer.error > QNetworkReply::NoError && answer.error < QNetworkReply::ContentAccessDenied))
            answer.status = 0;
        // A failed file write overrides whatever the server answered.
        if (!sink->failed.isEmpty()) {
            answer.status = 0;
            answer.error = QNetworkReply::UnknownContentError;
            answer.errorText = QStringLiteral("cannot write %1: %2").arg(call.saveTo->fileName(), sink->failed);
            answer.diskFull = sink->diskFull;
        }
        // Whether this request actually carried credentials decides below whether success may
        // confirm the scheme.
        const bool answered = !reply->request().rawHeader("Authorization").isEmpty();
        if (answer.status == 401 && authRetries > 0) {
            const QByteArray challenge = reply->rawHeader("WWW-Authenticate");
            const bool firstAnswer = m_auth.scheme() == WebDavAuth::Scheme::None;
            // A second 401 after answering means refused credentials, unless a Digest nonce
            // had only gone stale.
            const bool taken = m_auth.takeChallenge(challenge);
            // Re-sending happens only for the first challenge or a stale Digest nonce, and only
            // while authRetries is above 0. Any other 401 is returned as the answer. The target
            // file is emptied before the new GET.
            if (taken && (firstAnswer || m_auth.isStale())) {
                if (call.saveTo)
                    call.saveTo->resize(0);
                send(call, done, authRetries - 1);
                return;
            }
            // The refusal is kept so that failure can name why the challenge was not answered.
            if (!taken)
                answer.refusal = m_auth.refusal();
        } else if (answered && answer.status != 401 && answer.status != 0) {
            // The scheme counts as accepted only when credentials were sent and a real answer
            // other than 401 came back.
            m_auth.confirm();
        }
        done(answer);
    });
}

// Decides in this order: an abort reason first, then status 0 (local file or unreachable), then
// the HTTP status. The message names the method and the URL without user info.
std::exception_ptr WebDavClient::failure(const Call &call, const Answer &answer) const
{
    const QString what =
        QString::fromLatin1(call.method) + QLatin1Char(' ') + urlFor(call.path).toDisplayString(QUrl::RemoveUserInfo);
    using Kind = WebDavError::Kind;
    auto error = [&answer](Kind kind, const QString &message) {
        return std::make_exception_ptr(WebDavError(kind, message, answer.status, answer.reason));
    };
    switch (answer.aborted) {
    case Abort::Stalled:
        return error(Kind::TimedOut,
                     QStringLiteral("%1: no progress for %2 s").arg(what).arg(stallTimeoutMs() / 1000.0));
    case Abort::TooSlow:
        return error(Kind::TooSlow, QStringLiteral("%1: slower than %2 bytes per second").arg(what).arg(minimumRate()));
    case Abort::Canceled:
        return error(Kind::Canceled, QStringLiteral("%1: cancelled").arg(what));
    case Abort::None:
        break;
    }
    if (answer.status == 0) {
        if (answer.diskFull)
            return error(Kind::DiskFull, answer.errorText);
        // A sink write failure sets UnknownContentError. Status 0 with no network error also
        // points to a local file, not the network.
        if (answer.error == QNetworkReply::UnknownContentError || answer.error == QNetworkReply::NoError)
            return error(Kind::LocalFile, answer.errorText);
        return error(Kind::Unreachable, QStringLiteral("%1: %2").arg(what, answer.errorText));
    }
    const QString status = QStringLiteral("%1: the server answered %2").arg(what).arg(answer.status);
    switch (answer.status) {
    case 401:
        switch (answer.refusal) {
        case WebDavAuth::Refusal::Unsupported:
            return error(Kind::UnsupportedAuth, status + QStringLiteral(" with a challenge this app cannot answer"));
        case WebDavAuth::Refusal::Downgrade:
            return error(Kind::Downgrade, status + QStringLiteral(" asking for a weaker scheme than before"));
        case WebDavAuth::Refusal::PlainBasic:
            return error(Kind::PlainBasic, status + QStringLiteral(" asking for Basic over plain http"));
        case WebDavAuth::Refusal::None:
            break;
        }
        return error(Kind::Refused, status);
    case 403:
        return error(Kind::Forbidden, status);
    case 404:
        return error(Kind::NotFound, status);
    case 413:
    case 507:
        return error(Kind::NoSpace, status);
    default:
        return error(Kind::BadAnswer, status);
    }
}

// Creates levels one after another, each only after the previous answered. 201 (created) and 405
// (already there) both continue. Any other status stops with that level's failure.
void WebDavClient::makeFolders(const QStringList &levels, int index, std::function<void(std::exception_ptr)> done)
{
    if (index >= levels.size()) {
        done(nullptr);
        return;
    }
    Call call{"MKCOL", levels[index], {}, {}, {}, nullptr, {}};
    send(call, [this, call, levels, index, done](const Answer &a) {
        if (a.status == 201 || a.status == 405)
            makeFolders(levels, index + 1, done);
        else
            done(failure(call, a));
    });
}

// The whole path is tried first. Only on 409 are the levels built, e.g. "a/b/c" gives "a/",
// "a/b/", "a/b/c/". An empty folder is the root and needs nothing.
void WebDavClient::ensureFolder(const QString &folder, std::function<void(std::exception_ptr)> done)
{
    if (folder.isEmpty()) {
        done(nullptr);
        return;
    }
    Call call{"MKCOL", folder, {}, {}, {}, nullptr, {}};
    send(call, [this, call, folder, done](const Answer &a) {
        if (a.status == 201 || a.status == 405) {
            done(nullptr);
        } else if (a.status == 409) { // a parent is missing: make each level in turn
            QStringList levels;
            QString path;
            for (const QString &segment : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
                path += segment + QLatin1Char('/');
                levels.append(path);
            }
            makeFolders(levels, 0, done);
        } else {
            done(failure(call, a));
        }
    });
}

void WebDavClient::listInto(const QString &remoteFolder,
                            std::function<void(QList<WebDavEntry>, std::exception_ptr)> done)
{
    // The trailing slash makes the URL name a collection and gives MultiStatus the folder path
    // whose own entry it drops.
    QString folder = remoteFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    Call call{
        "PROPFIND", folder, {{"Depth", "1"}, {"Content-Type", "application/xml;charset=UTF-8"}}, kPropfindBody, {},
        nullptr,    {}};
    send(call, [this, call, folder, done](const Answer &a) {
        if (a.status != 207) {
            done({}, failure(call, a));
            return;
        }
        try {
            // A parse error is caught and passed on as the callback's error, so the caller's
            // promise fails instead of an exception escaping the event loop.
            done(MultiStatus::parse(a.body, folder, urlFor(folder).path(QUrl::FullyDecoded)), nullptr);
        } catch (...) {
            done({}, std::current_exception());
        }
    });
}

QFuture<QList<WebDavEntry>> WebDavClient::list(const QString &remoteFolder)
{
    auto promise = startedPromise<QList<WebDavEntry>>();
    listInto(remoteFolder, [promise](QList<WebDavEntry> entries, std::exception_ptr error) {
        if (error)
            return fail(promise, error);
        promise->addResult(std::move(entries));
        promise->finish();
    });
    return promise->future();
}

// The steps run in order: check the local file, OPTIONS on the target, ensure its folder, PUT,
// then list the folder and look for the name with the local size. Failures before the PUT only
// fail the future. Failures after it delete the remote file first.
QFuture<void> WebDavClient::upload(const QString &localFile, const QString &remotePath, Progress progress)
{
    auto promise = startedPromise<void>();
    const std::optional<qint64> localSize = sizeToSend(promise, localFile);
    if (!localSize)
        return promise->future();
    const qint64 size = *localSize;
    const QString folder = folderPart(remotePath);
    const QString name = fileName(remotePath);

    // Whatever went wrong once bytes were sent, the partial remote file goes before the failure is told.
    auto removeThenFail = [this, promise, remotePath](std::exception_ptr error) {
        this->removeThenFail(promise, remotePath, error);
    };
    auto verify = [this, promise, folder, name, size, removeThenFail] {
        listInto(folder,
                 [promise, name, size, folder, removeThenFail](QList<WebDavEntry> entries, std::exception_ptr error) {
                     if (error)
                         return removeThenFail(error);
                     for (const WebDavEntry &e : entries) {
                         // Success needs a file entry with this exact name and byte size; a folder
                         // of the same name does not count.
                         if (!e.isDir && e.name == name && e.size == size) {
                             promise->finish();
                             return;
                         }
                     }
                     removeThenFail(std::make_exception_ptr(WebDavError(
                         WebDavError::Kind::NotVerified,
                         QStringLiteral("%1 is not listed in /%2 with its %3 bytes").arg(name, folder).arg(size))));
                 });
    };
    auto put = [this, promise, localFile, remotePath, progress, verify, removeThenFail] {
        Call call{"PUT", remotePath, {}, {}, localFile, nullptr, progress};
        send(call, [this, call, verify, removeThenFail](const Answer &a) {
            if (a.status == 200 || a.status == 201 || a.status == 204)
                verify();
            else
                removeThenFail(failure(call, a));
        });
    };
    // OPTIONS must answer 200 or 204 before anything is created or sent.
    Call options{"OPTIONS", remotePath, {{"Depth", "0"}}, {}, {}, nullptr, {}};
    send(options, [this, options, promise, folder, put](const Answer &a) {
        if (a.status != 200 && a.status != 204)
            return fail(promise, failure(options, a));
        ensureFolder(folder, [promise, put](std::exception_ptr error) {
            if (error)
                return fail(promise, error);
            put();
        });
    });
    return promise->future();
}

// The DELETE's own outcome is ignored; the caller always receives the original error.
void WebDavClient::removeThenFail(const std::shared_ptr<QPromise<void>> &promise, const QString &remotePath,
                                  std::exception_ptr error)
{
    Call del{"DELETE", remotePath, {}, {}, {}, nullptr, {}};
    send(del, [promise, error](const Answer &) { fail(promise, error); });
}

// Unlike upload, put sends the PUT without OPTIONS and creates the folder only on a 409, then
// sends once more. It verifies with a Depth 0 PROPFIND on the file itself.
QFuture<void> WebDavClient::put(const QString &localFile, const QString &remotePath, Progress progress)
{
    auto promise = startedPromise<void>();
    const std::optional<qint64> localSize = sizeToSend(promise, localFile);
    if (!localSize)
        return promise->future();
    const qint64 size = *localSize;
    auto verify = [this, promise, remotePath, size] {
        Call call{"PROPFIND",
                  remotePath,
                  {{"Depth", "0"}, {"Content-Type", "application/xml;charset=UTF-8"}},
                  kPropfindBody,
                  {},
                  nullptr,
                  {}};
        send(call, [this, call, promise, remotePath, size](const Answer &a) {
            if (a.status != 207)
                return removeThenFail(promise, remotePath, failure(call, a));
            const QString folder = folderPart(remotePath);
            try {
                // The PROPFIND was on the file, so its entry is not the folder's own and survives
                // parse.
                for (const WebDavEntry &e : MultiStatus::parse(a.body, folder, urlFor(folder).path(QUrl::FullyDecoded)))
                    if (!e.isDir && e.name == fileName(remotePath) && e.size == size)
                        return promise->finish();
            } catch (...) {
                return removeThenFail(promise, remotePath, std::current_exception());
            }
            removeThenFail(promise, remotePath,
                           std::make_exception_ptr(WebDavError(
                               WebDavError::Kind::NotVerified,
                               QStringLiteral("%1 is not listed with its %2 bytes").arg(remotePath).arg(size))));
        });
    };
    auto call = std::make_shared<Call>(Call{"PUT", remotePath, {}, {}, localFile, nullptr, progress});
    auto again = std::make_shared<bool>(true);
    auto answered = std::make_shared<Done>();
    *answered = [this, promise, remotePath, call, again, answered, verify](const Answer &a) {
        if (a.status == 200 || a.status == 201 || a.status == 204)
            return verify();
        // exchange returns true only the first time, so a second 409 falls through and fails.
        if (a.status == 409 && std::exchange(*again, false)) {
            return ensureFolder(folderPart(remotePath), [this, promise, call, answered](std::exception_ptr error) {
                if (error)
                    return fail(promise, error);
                send(*call, *answered);
            });
        }
        // Any other status, or a second 409, deletes the remote path and fails with the PUT's
        // error.
        removeThenFail(promise, remotePath, failure(*call, a));
    };
    send(*call, *answered);
    return promise->future();
}

// get skips the OPTIONS step that download does first; both then share getInto.
QFuture<void> WebDavClient::get(const QString &remotePath, const QString &localFile, Progress progress)
{
    auto promise = startedPromise<void>();
    getInto(promise, remotePath, localFile, progress);
    return promise->future();
}

QFuture<void> WebDavClient::download(const QString &remotePath, const QString &localFile, Progress progress)
{
    auto promise = startedPromise<void>();
    Call options{"OPTIONS", remotePath, {{"Depth", "0"}}, {}, {}, nullptr, {}};
    send(options, [this, options, promise, remotePath, localFile, progress](const Answer &a) {
        if (a.status != 200 && a.status != 204)
            return fail(promise, failure(options, a));
        getInto(promise, remotePath, localFile, progress);
    });
    return promise->future();
}

void WebDavClient::getInto(const std::shared_ptr<QPromise<void>> &promise, const QString &remotePath,
                           const QString &localFile, Progress progress)
{
    // Parent folders are created and the file is truncated before any request. If it cannot be
    // opened, nothing is sent.
    auto file = std::make_shared<QFile>(localFile);
    QDir().mkpath(QFileInfo(localFile).absolutePath());
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return fail(promise, std::make_exception_ptr(WebDavError(
                                 WebDavError::Kind::LocalFile,
                                 QStringLiteral("cannot write %1: %2").arg(localFile, file->errorString()))));
    }
    Call get{"GET", remotePath, {}, {}, {}, file.get(), progress};
    send(get, [this, get, promise, file](const Answer &answer) {
        // The flush is checked only for a 200. On any failure the partial local file is removed.
        const bool flushed = answer.status == 200 && file->flush();
        const QString writeError = file->errorString();
        file->close();
        if (answer.status == 200 && flushed) {
            promise->finish();
            return;
        }
        file->remove();
        // The server answered 200 but the last bytes did not reach the disk.
        if (answer.status == 200) // the last bytes did not reach the disk
            return fail(promise,
                        std::make_exception_ptr(WebDavError(
                            isDiskFull(writeError) ? WebDavError::Kind::DiskFull : WebDavError::Kind::LocalFile,
                            QStringLiteral("cannot write %1: %2").arg(file->fileName(), writeError))));
        fail(promise, failure(get, answer));
    });
}

// PROPFIND on the root must give 207. The folder is then looked up, and only a 404 leads to MKCOL,
// which must answer 201. The result is the scheme that was in use, None when no challenge came.
QFuture<WebDavAuth::Scheme> WebDavClient::checkAccount(const QString &folder)
{
    auto promise = startedPromise<WebDavAuth::Scheme>();
    auto succeed = [this, promise] {
        promise->addResult(m_auth.scheme());
        promise->finish();
    };
    auto checkFolder = [this, promise, folder, succeed] {
        Call look{
            "PROPFIND", folder, {{"Depth", "0"}, {"Content-Type", "application/xml;charset=UTF-8"}}, kPropfindBody, {},
            nullptr,    {}};
        send(look, [this, look, promise, folder, succeed](const Answer &a) {
            if (a.status == 207)
                return succeed();
            if (a.status != 404)
                return fail(promise, failure(look, a));
            Call make{"MKCOL", folder, {}, {}, {}, nullptr, {}};
            send(make, [this, make, promise, succeed](const Answer &m) {
                if (m.status == 201)
                    return succeed();
                fail(promise, failure(make, m));
            });
        });
    };
    Call root{
        "PROPFIND", QString(), {{"Depth", "0"}, {"Content-Type", "application/xml;charset=UTF-8"}}, kPropfindBody, {},
        nullptr,    {}};
    send(root, [this, root, promise, checkFolder](const Answer &a) {
        if (a.status != 207)
            return fail(promise, failure(root, a));
        checkFolder();
    });
    return promise->future();
}

QFuture<void> WebDavClient::remove(const QString &remotePath)
{
    auto promise = startedPromise<void>();
    Call call{"DELETE", remotePath, {}, {}, {}, nullptr, {}};
    send(call, [this, call, promise](const Answer &a) {
        // A 404 counts as removed, so deleting an absent path succeeds.
        if (a.status == 200 || a.status == 204 || a.status == 404)
            promise->finish();
        else
            fail(promise, failure(call, a));
    });
    return promise->future();
}

QFuture<bool> WebDavClient::moveNew(const QString &from, const QString &to)
{
    auto promise = startedPromise<bool>();
    // Overwrite F makes the server refuse an existing destination with 412, which yields false
    // instead of an error. The destination is the full encoded URL.
    Call call{"MOVE", from, {{"Destination", urlFor(to).toEncoded()}, {"Overwrite", "F"}}, {}, {}, nullptr, {}};
    send(call, [this, call, promise](const Answer &a) {
        if (a.status != 201 && a.status != 204 && a.status != 412)
            return fail(promise, failure(call, a));
        promise->addResult(a.status != 412);
        promise->finish();
    });
    return promise->future();
}
