#pragma once

#include "webdav/WebDavAuth.h"
#include "webdav/WebDavEntry.h"

#include <QFuture>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPromise>
#include <QUrl>

#include <functional>
#include <memory>

class QFile;
class QNetworkAccessManager;

// A WebDAV client for one account over the application's QNetworkAccessManager, which it is handed
// and does not own. It lives in the manager's thread and answers through futures that finish in
// that thread's event loop; it never waits for them itself. Requests carry no cookies and use no
// cache, so what other users of the manager did never reaches the server. The first request goes without credentials; a
// 401 is answered once with Basic or Digest as the challenge asks, and later requests carry them. Redirects are not
// followed. A transfer that makes no progress for stallTimeout() fails with WebDavError (TimedOut), one slower than
// minimumRate() with TooSlow. Failures are WebDavError with the request and the server's status.
class WebDavClient final : public QObject
{
    Q_OBJECT
public:
    struct Account
    {
        QString url;
        QString username;
        QString password;
        // The schemes the account allows; clients made with one Policy share what succeeded.
        WebDavAuth::Policy policy = {};
    };
    // Bytes done and the total (-1 when unknown).
    using Progress = std::function<void(qint64 done, qint64 total)>;

    // `network` outlives the client and lives in the calling thread.
    WebDavClient(Account account, QNetworkAccessManager &network, QObject *parent = nullptr);
    ~WebDavClient() override;
    Q_DISABLE_COPY_MOVE(WebDavClient)

    // Whether `url` can be an account URL: http or https with a host.
    static bool isUsableUrl(const QString &url);

    // `url` for messages and logs: any user name and password written into it are left out.
    static QString displayUrl(const QString &url);

    // The account URL and `path` joined with exactly one "/", each segment of `path` percent-encoded.
    QUrl urlFor(const QString &path) const;

    // OPTIONS, MKCOL of the folder part (each level on 409), PUT with content-length; then the
    // folder is listed and the file must be there with the local size. When the PUT or that check
    // fails, the remote file is deleted before the future fails.
    QFuture<void> upload(const QString &localFile, const QString &remotePath, Progress progress = {});
    // The same in the fewest requests, for callers that reach the account often: PUT alone (a 409,
    // a folder missing, makes the folders and puts once more), then PROPFIND depth 0 on the file
    // itself must show the local size. On failure the remote file is deleted before the future fails.
    QFuture<void> put(const QString &localFile, const QString &remotePath, Progress progress = {});
    // PROPFIND depth 1 on the folder: its entries, the folder itself left out.
    QFuture<QList<WebDavEntry>> list(const QString &remoteFolder);
    // OPTIONS, then GET streamed into `localFile` (created with its parents, or emptied). A body
    // that is declared or grows larger than the disk's free space is aborted; it and a full disk
    // fail with WebDavError (DiskFull). A failed download removes the partial file.
    QFuture<void> download(const QString &remotePath, const QString &localFile, Progress progress = {});
    // Whether the account answers: PROPFIND depth 0 on the account URL, then on `folder`, which is
    // made (MKCOL) when the server has no such folder. Yields the scheme the server agreed to
    // (None when it asked for no credentials); fails with WebDavError like the other requests.
    QFuture<WebDavAuth::Scheme> checkAccount(const QString &folder);
    // download() without the OPTIONS request before the GET.
    QFuture<void> get(const QString &remotePath, const QString &localFile, Progress progress = {});
    // DELETE; a file that is not there counts as deleted.
    QFuture<void> remove(const QString &remotePath);
    // MOVE with "Overwrite: F": true once `from` is at `to`, false when `to` exists already (412),
    // which stays untouched.
    QFuture<bool> moveNew(const QString &from, const QString &to);

    // The no-progress time-out of every request; 60 s unless a test shortens it.
    static int stallTimeoutMs();
    static void setStallTimeoutMs(int ms);
    // The slowest a body may move, in bytes per second, measured over each stall time-out; a
    // slower transfer fails with WebDavError (TooSlow). 1 KiB/s unless a test changes it.
    static int minimumRate();
    static void setMinimumRate(int bytesPerSecond);
    // Polled while a request runs (in this client's thread); once it answers true, the request is
    // aborted and fails with WebDavError (Canceled).
    void setCancelCheck(std::function<bool()> canceled);

private:
    struct Call
    {
        QByteArray method;
        QString path;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QString uploadFile;      // PUT: the file whose bytes are sent
        QFile *saveTo = nullptr; // GET: the file a 200 body streams into
        Progress progress;
    };
    enum class Abort { None, Stalled, TooSlow, Canceled };
    struct Pace;
    struct SaveSink;
    struct Answer
    {
        int status = 0;
        QString reason;
        QByteArray body;
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        QString errorText;
        Abort aborted = Abort::None;
        bool diskFull = false;                                   // the body did not fit on the local disk
        WebDavAuth::Refusal refusal = WebDavAuth::Refusal::None; // a 401 whose challenge was refused
    };
    using Done = std::function<void(const Answer &)>;

    void send(const Call &call, Done done, int authRetries = 2);
    static std::shared_ptr<Pace> watchPace(QNetworkReply *reply, std::shared_ptr<Abort> aborted);
    // The error for an answer that is not one of `accepted`.
    std::exception_ptr failure(const Call &call, const Answer &answer) const;
    void makeFolders(const QStringList &levels, int index, std::function<void(std::exception_ptr)> done);
    void ensureFolder(const QString &folder, std::function<void(std::exception_ptr)> done);
    void listInto(const QString &remoteFolder, std::function<void(QList<WebDavEntry>, std::exception_ptr)> done);
    // Fails `promise` with `error` once the (partial) remote file is deleted.
    void removeThenFail(const std::shared_ptr<QPromise<void>> &promise, const QString &remotePath,
                        std::exception_ptr error);
    void getInto(const std::shared_ptr<QPromise<void>> &promise, const QString &remotePath, const QString &localFile,
                 Progress progress);

    Account m_account;
    QNetworkAccessManager *m_nam;
    WebDavAuth m_auth;
    std::function<bool()> m_canceled;
};
