#include "sync/SyncEngine.h"

#include "backup/WebDavImpl.h"
#include "model/WebDavInfo.h"
#include "paths/AppPath.h"
#include "prefs/NoteHive.h"
#include "store/AppDB.h"
#include "sync/SyncDiary.h"
#include "sync/SyncError.h"
#include "sync/SyncFormat.h"
#include "sync/SyncState.h"
#include "webdav/WebDavError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QLoggingCategory>
#include <QPromise>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtConcurrent>

Q_LOGGING_CATEGORY(lcSync, "orvalen.sync")

struct SyncEngine::Run
{
    QPromise<SyncReport> promise;
    Progress progress;
    std::unique_ptr<QLockFile> lock;
    std::shared_ptr<WebDavClient> client;
    std::shared_ptr<SyncState> state = std::make_shared<SyncState>();
    std::shared_ptr<SyncDiary> diary;
    std::unique_ptr<QTemporaryDir> temp;
    QString deviceId;
    QMap<QString, int64_t> seen;
    QList<SyncDiary::Batch> batches;                       // to download
    int fetchNext = 0;                                     // the first batch not downloaded yet
    bool fetching = false;                                 // one is coming down
    QHash<int, qsizetype> sizes;                           // of the batches downloaded
    QHash<int, std::shared_ptr<SyncDiary::Parsed>> parsed; // read and not settled yet
    int groupStart = 0;                                    // the first batch of the group to settle next
    int groupEnd = 0;                                      // past the last of the group being settled
    bool settling = false;                                 // a group is being settled
    std::shared_ptr<const SyncDiary::Pulled> pulled = std::make_shared<const SyncDiary::Pulled>();
    QList<std::pair<QString, QString>> pictures; // file name, stored name: still to download
    SyncDiary::Push push;                        // going up
    QFuture<SyncDiary::Push> nextPush;           // being made meanwhile
    int pushTotal = 0;                           // items to go up in this sync
    int pushedBatches = 0;
    int64_t listedSum = 0;        // the sum of every device's last batch number listed
    bool snapshotsListed = false; // the snapshot folder was listed: newestSnapshot is known
    bool joining = false;         // this computer had read nothing of the account before
    int64_t newestSnapshot = 0;   // what the newest complete snapshot covers (its name's first number)
    bool picturesListed = false;
    bool failed = false; // told once; what is still in flight then stops
    SyncReport report;
    bool formatChecked = false;
    QString keySalt;              // the account's salt as last checked (base64), empty when plain
    bool keyListed = false;       // the batch folder holds the key check: the account is encrypted
    std::optional<CipherKey> key; // the account's key, once opened; none for a plain account
};

SyncEngine::SyncEngine(AppDB &db, QNetworkAccessManager &network, WebDavClient::Account account, Setup setup,
                       QObject *parent)
    : QObject(parent), m_db(&db), m_network(&network), m_account(std::move(account)), m_setup(std::move(setup))
{
}

SyncEngine::~SyncEngine() = default;

std::unique_ptr<SyncEngine> SyncEngine::forDiary(AppDB &db, QNetworkAccessManager &network, NoteHive &hive,
                                                 const WebDavInfo &info, const Secret &passphrase)
{
    const std::optional<CipherKey> key = hive.getArchiveKey();
    return std::make_unique<SyncEngine>(
        db, network, WebDavClient::Account{info.url, info.username, info.password, WebDavImpl::policyFor(info)},
        Setup{AppPath::getDatabaseDir(), AppPath::getImageDir(), AppPath::getTempDir(), deviceName(), key, passphrase,
              [&hive](const CipherKey &key) { hive.putArchiveKey(key); }, key ? std::nullopt : hive.getArchiveCheck()});
}

QString SyncEngine::deviceName()
{
    const QString named = qEnvironmentVariable("ORVALEN_DEVICE_NAME").trimmed();
    return named.isEmpty() ? QSysInfo::machineHostName() : named;
}

QString SyncEngine::describe(const std::exception &e)
{
    const QString webdav = WebDavError::describe(e);
    if (!webdav.isEmpty())
        return QStringLiteral("同步未完成：") + webdav + QStringLiteral("。两边的日记都保持一致，下次同步会接着完成。");
    if (const std::optional<CipherError> cipher = CipherError::carriedBy(e)) {
        if (cipher->kind() == CipherError::Kind::NoPassphrase)
            return cipher->message();
        return cipher->userText() + QStringLiteral("，本次没有同步任何内容。");
    }
    return userText(e);
}

bool SyncEngine::needsPassphrase(const std::exception &e)
{
    const std::optional<CipherError> cipher = CipherError::carriedBy(e);
    return cipher && cipher->kind() == CipherError::Kind::NoPassphrase;
}

template <typename T, typename F> void SyncEngine::then(const std::shared_ptr<Run> &run, QFuture<T> future, F &&next)
{
    future.then(this, [this, run, next = std::forward<F>(next)](QFuture<T> f) mutable {
        if (run->failed)
            return; // told already; what was still in flight stops here
        try {
            if constexpr (std::is_void_v<T>) {
                f.waitForFinished();
                next();
            } else {
                next(f.result());
            }
        } catch (...) {
            fail(run, std::current_exception());
        }
    });
}

// The entries of a remote folder; a folder not made yet holds none. Any other failure fails the run.
template <typename F> void SyncEngine::listFolder(const std::shared_ptr<Run> &run, const QString &folder, F &&next)
{
    run->client->list(folder).then(this, [this, run, next = std::forward<F>(next)](QFuture<QList<WebDavEntry>> f) {
        QList<WebDavEntry> entries;
        try {
            entries = f.result();
        } catch (const WebDavError &e) {
            if (e.kind() != WebDavError::Kind::NotFound)
                return fail(run, std::current_exception());
        } catch (...) {
            return fail(run, std::current_exception());
        }
        next(entries);
    });
}

QFuture<SyncReport> SyncEngine::run(Progress progress)
{
    auto run = std::make_shared<Run>();
    run->progress = std::move(progress);
    run->promise.start();
    QFuture<SyncReport> future = run->promise.future();
    QDir().mkpath(m_setup.sidecarDir);
    run->lock = std::make_unique<QLockFile>(QDir(m_setup.sidecarDir).filePath(QStringLiteral("sync.lock")));
    if (!run->lock->tryLock(0)) {
        run->lock.reset();
        fail(run, std::make_exception_ptr(
                      SyncError(QStringLiteral("另一个同步正在进行（窗口或命令行），请等它结束后再试。"))));
        return future;
    }
    QDir().mkpath(m_setup.tempDir);
    run->temp = std::make_unique<QTemporaryDir>(QDir(m_setup.tempDir).filePath(QStringLiteral("sync-XXXXXX")));
    // The run may end inside one of the client's own answers (a failed download drops the last
    // reference there), so the client goes once that answer has returned, never under it.
    run->client = std::shared_ptr<WebDavClient>(new WebDavClient(m_account, *m_network),
                                                [](WebDavClient *client) { client->deleteLater(); });
    then(run, m_db->worker().run([state = run->state, setup = m_setup] {
        state->open(setup.sidecarDir, setup.deviceName);
        return std::make_tuple(state->deviceId(), state->seen(),
                               state->meta(QStringLiteral("format")) == QString::number(SyncFormat::version),
                               state->meta(QStringLiteral("keySalt")));
    }),
         [this, run](const std::tuple<QString, QMap<QString, int64_t>, bool, QString> &opened) {
             std::tie(run->deviceId, run->seen, run->formatChecked, run->keySalt) = opened;
             readFormat(run);
         });
    return future;
}

void SyncEngine::fail(const std::shared_ptr<Run> &run, std::exception_ptr error)
{
    if (run->failed)
        return;
    run->failed = true;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        qCWarning(lcSync).noquote() << "sync_failed = " + errorMessage(e);
    }
    m_db->worker().run([state = run->state] { state->close(); });
    run->lock.reset();
    run->promise.setException(error);
    run->promise.finish();
}

// The format file is read once per diary and account: later batches carry their format themselves.
void SyncEngine::readFormat(std::shared_ptr<Run> run)
{
    if (run->formatChecked) {
        listBatches(run);
        return;
    }
    const QString local = run->temp->filePath(QStringLiteral("format.json"));
    run->client->get(SyncFormat::formatFile(), local).then(this, [this, run, local](QFuture<void> f) {
        try {
            f.waitForFinished();
            QFile file(local);
            file.open(QIODevice::ReadOnly);
            const Json j = Json::parse(file.readAll().toStdString(), nullptr, false);
            if (!j.is_object() || !j.contains("format") || !j["format"].is_number_integer())
                throw SyncError(QStringLiteral("云端的 orvalen/sync/format.json 无法读取，本次没有同步任何内容。"));
            if (j["format"].get<int64_t>() > SyncFormat::version)
                throw SyncFormat::newerFormat(j["format"].get<int64_t>());
            listBatches(run);
        } catch (const WebDavError &e) {
            if (e.kind() != WebDavError::Kind::NotFound)
                return fail(run, std::current_exception());
            // A new account: write the format file (every device writes the same bytes).
            QFile file(local);
            file.open(QIODevice::WriteOnly | QIODevice::Truncate);
            file.write(QByteArray("{\"format\":") + QByteArray::number(SyncFormat::version) + "}\n");
            file.close();
            then(run, run->client->put(local, SyncFormat::formatFile()), [this, run] { listBatches(run); });
        } catch (...) {
            fail(run, std::current_exception());
        }
    });
}

// Whether the account is encrypted (the listing showed the key check), and with which key. Plain, it
// stays so for a computer without a key and becomes encrypted by one with a key. Encrypted, a key
// whose salt was checked against the account before needs no request; otherwise the key check is read:
// its header names the salt and limits every device derives the account's key with.
void SyncEngine::readKey(std::shared_ptr<Run> run)
{
    if (!m_setup.key && m_setup.askedCheck) {
        const PassphraseCheck check = *m_setup.askedCheck;
        const Secret passphrase = m_setup.passphrase;
        then(run, QtConcurrent::run([check, passphrase] {
                 if (passphrase.bytes().isEmpty())
                     throw CipherError(
                         CipherError::Kind::NoPassphrase,
                         QStringLiteral("同步的内容要加密，需要加密密码：输入后再同步。本次没有同步任何内容。"));
                 const std::optional<CipherKey> key = check.keyFor(passphrase);
                 if (!key)
                     throw CipherError(CipherError::Kind::WrongPassphrase,
                                       QStringLiteral("the passphrase check did not open"));
                 return *key;
             }),
             [this, run](const CipherKey &key) {
                 // This sync's key alone: asked each time, it is kept nowhere.
                 m_setup.key = key;
                 m_setup.askedCheck.reset();
                 m_setup.adoptKey = {};
                 readKey(run);
             });
        return;
    }
    const std::optional<CipherKey> &mine = m_setup.key;
    if (!run->keyListed)
        return mine ? encryptAccount(run) : useKey(run, std::nullopt);
    if (mine && run->keySalt == QString::fromLatin1(mine->salt.toBase64()))
        return useKey(run, mine);
    const QString local = run->temp->filePath(QStringLiteral("key.check"));
    run->client->get(SyncFormat::keyCheckFile(), local).then(this, [this, run, local](QFuture<void> f) {
        try {
            f.waitForFinished();
        } catch (...) {
            return fail(run, std::current_exception());
        }
        const std::optional<CipherKey> mine = m_setup.key;
        const Secret passphrase = m_setup.passphrase;
        // Deriving a key takes a second and much memory: never on this thread.
        then(run, QtConcurrent::run([local, mine, passphrase] {
                 QFile file(local);
                 if (!file.open(QIODevice::ReadOnly))
                     throw SyncError(QStringLiteral("无法读取下载的加密信息，本次同步没有改动任何内容。"));
                 const QByteArray check = file.readAll();
                 const CipherKey account = ArchiveCipher::readHeader(local);
                 const bool derived = !(mine && mine->salt == account.salt);
                 if (derived && passphrase.bytes().isEmpty())
                     throw SyncFormat::encrypted();
                 const CipherKey key =
                     derived ? CipherKey::derive(passphrase, account.salt, account.opsLimit, account.memLimit) : *mine;
                 if (ArchiveCipher::decrypt(check, key) != SyncFormat::keyCheckText())
                     throw CipherError(CipherError::Kind::Damaged, QStringLiteral("the key check holds another text"));
                 return std::make_pair(key, derived);
             }),
             [this, run](const std::pair<CipherKey, bool> &opened) {
                 if (opened.second && m_setup.adoptKey)
                     m_setup.adoptKey(opened.first);
                 useKey(run, opened.first);
             });
    });
}

// The first computer with a key to sync makes the account encrypted: its key check names the salt of
// its key. When another computer was quicker, its check is read instead.
void SyncEngine::encryptAccount(std::shared_ptr<Run> run)
{
    const QString local = run->temp->filePath(QStringLiteral("key.check.out"));
    QFile file(local);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !file.write(ArchiveCipher::encrypt(SyncFormat::keyCheckText(), *m_setup.key)))
        return fail(run, std::make_exception_ptr(FileError(QStringLiteral("cannot write %1").arg(local))));
    file.close();
    then(run, placeFile(run, local, SyncFormat::keyCheckFile()), [this, run](bool placed) {
        run->keyListed = true;
        if (placed)
            useKey(run, m_setup.key);
        else
            readKey(run);
    });
}

void SyncEngine::useKey(const std::shared_ptr<Run> &run, const std::optional<CipherKey> &key)
{
    run->key = key;
    run->keySalt = key ? QString::fromLatin1(key->salt.toBase64()) : QString();
    run->diary = std::make_shared<SyncDiary>(*m_db, *run->state, m_setup.imageDir, key);
    fetchBatches(run);
    settleGroup(run);
}

void SyncEngine::listBatches(std::shared_ptr<Run> run)
{
    listFolder(run, SyncFormat::batchFolder(), [this, run](const QList<WebDavEntry> &entries) {
        static const QRegularExpression name(QStringLiteral("^([0-9a-f]{32})-([0-9]{10})\\.json$"));
        const QString ownTemp = QStringLiteral("tmp-") + run->deviceId;
        QMap<QString, int64_t> lastListed;
        for (const WebDavEntry &entry : std::as_const(entries)) {
            if (entry.isDir)
                continue;
            if (entry.name == SyncFormat::keyCheckName())
                run->keyListed = true;
            if (entry.name.startsWith(ownTemp)) {
                run->client->remove(SyncFormat::batchFolder() + entry.name); // left by an interrupted sync
                continue;
            }
            const auto m = name.match(entry.name);
            if (!m.hasMatch())
                continue;
            const int64_t seq = m.captured(2).toLongLong();
            lastListed[m.captured(1)] = std::max(lastListed.value(m.captured(1)), seq);
            if (seq > run->seen.value(m.captured(1)))
                run->batches.append({m.captured(1), seq, {}});
        }
        std::sort(run->batches.begin(), run->batches.end(),
                  [](const auto &a, const auto &b) { return std::tie(a.device, a.seq) < std::tie(b.device, b.seq); });
        for (const int64_t last : std::as_const(lastListed))
            run->listedSum += last;
        // A computer that has read nothing yet starts from the newest snapshot; one in an account
        // with many batches looks whether a new snapshot is due.
        const bool joining = run->seen.isEmpty() && !run->batches.isEmpty();
        run->joining = joining;
        if (joining || run->listedSum >= SyncFormat::snapshotEvery)
            return listSnapshots(run, joining);
        readKey(run);
    });
}

void SyncEngine::listSnapshots(std::shared_ptr<Run> run, bool joining)
{
    listFolder(run, SyncFormat::snapshotFolder(), [this, run, joining](const QList<WebDavEntry> &entries) {
        run->snapshotsListed = true;
        static const QRegularExpression name(
            QStringLiteral("^([0-9]{12})-([0-9a-f]{32})-([0-9]{4})-([0-9]{4})\\.json$"));
        const QString ownTemp = QStringLiteral("tmp-") + run->deviceId;
        // Per snapshot (what it covers, its device): its parts' names; complete when all are there.
        QMap<std::pair<int64_t, QString>, QMap<int, QString>> parts;
        QMap<std::pair<int64_t, QString>, int> counts;
        for (const WebDavEntry &entry : std::as_const(entries)) {
            if (entry.isDir)
                continue;
            if (entry.name.startsWith(ownTemp)) {
                run->client->remove(SyncFormat::snapshotFolder() + entry.name); // left by an interrupted sync
                continue;
            }
            const auto m = name.match(entry.name);
            if (!m.hasMatch())
                continue;
            const std::pair<int64_t, QString> key{m.captured(1).toLongLong(), m.captured(2)};
            parts[key].insert(m.captured(3).toInt(), entry.name);
            counts[key] = m.captured(4).toInt();
        }
        std::optional<std::pair<int64_t, QString>> newest;
        for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
            const int count = counts.value(it.key());
            if (count > 0 && it->size() == count && it->firstKey() == 1 && it->lastKey() == count)
                newest = it.key();
        }
        if (newest) {
            run->newestSnapshot = newest->first;
            if (joining) {
                // The snapshot first, its parts in order; the batches it covers are dropped once it is read.
                QList<SyncDiary::Batch> snapshot;
                for (const QString &part : parts.value(*newest))
                    snapshot.append({newest->second, 0, {}, SyncFormat::snapshotFolder() + part});
                run->batches = snapshot + run->batches;
            }
        }
        readKey(run);
    });
}

// The batches come down one after the other and are read on other threads as they arrive, while
// the worker settles the group before them. Groups are of a bounded size, each recorded as read once
// settled: a computer joining a large account never holds more than three groups, and an interrupted
// join goes on from the group it stopped in.
void SyncEngine::fetchBatches(std::shared_ptr<Run> run)
{
    const int index = run->fetchNext;
    if (run->fetching || index >= run->batches.size())
        return;
    qsizetype ahead = 0;
    for (int i = run->groupStart; i < index; ++i)
        ahead += run->sizes.value(i);
    // What a snapshot covers is known once it is settled: the batches after it wait for that.
    if (ahead >= 3 * SyncFormat::groupBytes || (index > run->groupStart && startsAfterSnapshot(run, index)))
        return;
    if (run->progress)
        run->progress(QStringLiteral("下载"), index, int(run->batches.size()));
    run->fetching = true;
    const QString local = run->temp->filePath(QStringLiteral("in-%1").arg(index));
    then(run, run->client->get(run->batches[index].remotePath(), local), [this, run, index, local] {
        QFile file(local);
        if (!file.open(QIODevice::ReadOnly))
            throw SyncError(QStringLiteral("无法读取下载的同步记录，本次同步没有改动任何内容。"));
        SyncDiary::Batch batch = run->batches[index];
        batch.bytes = file.readAll();
        file.close();
        file.remove();
        run->sizes.insert(index, batch.bytes.size());
        run->fetching = false;
        ++run->fetchNext;
        then(run, QtConcurrent::run([batch, key = run->key] {
                 return std::make_shared<SyncDiary::Parsed>(SyncDiary::parse(batch, key));
             }),
             [this, run, index](const std::shared_ptr<SyncDiary::Parsed> &parsed) {
                 run->parsed.insert(index, parsed);
                 settleGroup(run);
             });
        fetchBatches(run);
    });
}

bool SyncEngine::startsAfterSnapshot(const std::shared_ptr<Run> &run, int index)
{
    return index > 0 && index < run->batches.size() && run->batches[index - 1].seq == 0 && run->batches[index].seq > 0;
}

// The next group once all of it is read: up to about groupBytes of batches, a snapshot on its own.
void SyncEngine::settleGroup(std::shared_ptr<Run> run)
{
    if (run->settling)
        return;
    int end = run->groupStart;
    qsizetype bytes = 0;
    while (end < run->fetchNext && bytes < SyncFormat::groupBytes &&
           !(end > run->groupStart && startsAfterSnapshot(run, end)))
        bytes += run->sizes.value(end++);
    const bool closed = end >= run->batches.size() || bytes >= SyncFormat::groupBytes ||
                        (end > run->groupStart && startsAfterSnapshot(run, end));
    if (!closed)
        return;
    QList<std::shared_ptr<SyncDiary::Parsed>> group;
    for (int i = run->groupStart; i < end; ++i) {
        if (!run->parsed.contains(i))
            return;
        group.append(run->parsed.value(i));
    }
    run->settling = true;
    for (int i = run->groupStart; i < end; ++i)
        run->parsed.remove(i);
    run->groupEnd = end;
    then(run, QtConcurrent::run([diary = run->diary, group] {
             return std::make_shared<const SyncDiary::Pulled>(diary->read(group));
         }),
         [this, run](const std::shared_ptr<const SyncDiary::Pulled> &pulled) {
             run->pulled = pulled;
             for (auto it = pulled->pictures.cbegin(); it != pulled->pictures.cend(); ++it)
                 run->pictures.append({it.key(), it.value()});
             downloadPictures(run);
         });
}

// Pictures come down a few at a time; the notes that show them are merged once all are here.
void SyncEngine::downloadPictures(std::shared_ptr<Run> run)
{
    const QList<std::pair<QString, QString>> pictures = std::exchange(run->pictures, {});
    spread(
        run, int(pictures.size()),
        [this, run, pictures](int index, std::function<void()> done) {
            const auto [fileName, stored] = pictures[index];
            const QString part = run->temp->filePath(stored);
            run->client->get(SyncFormat::pictureFolder() + stored, part)
                .then(this,
                      [run, stored, part](QFuture<void> f) {
                          f.waitForFinished();
                          return QtConcurrent::run(openPicture, part, stored, run->key);
                      })
                .unwrap()
                .then(this, [this, run, fileName, stored, done](QFuture<QString> f) {
                    try {
                        const QString plain = f.result();
                        QDir().mkpath(m_setup.imageDir);
                        const QString target = QDir(m_setup.imageDir).filePath(fileName);
                        if (!QFile::exists(target) && !QFile::rename(plain, target) &&
                            !(QFile::copy(plain, target) && QFile::remove(plain)))
                            throw SyncError(
                                QStringLiteral("无法保存图片 %1，本次同步没有改动任何内容。").arg(fileName));
                    } catch (const WebDavError &e) {
                        // A picture the server never got (its note went up without it) does not hold the
                        // notes back.
                        if (e.kind() != WebDavError::Kind::NotFound)
                            return fail(run, std::current_exception());
                        qCWarning(lcSync).noquote() << "sync_picture_missing = " + stored;
                    } catch (...) {
                        return fail(run, std::current_exception());
                    }
                    done();
                });
        },
        [this, run] { mergePulled(run); });
}

// At most this many transfers of pictures at once: enough to hide each request's round trip, few
// enough for any server.
constexpr int picturesAtOnce = 4;

struct SyncEngine::Spread
{
    int count = 0;
    int next = 0;
    int inFlight = 0;
    bool firstDone = false;
    std::function<void(int, std::function<void()>)> start;
    std::function<void()> all;
};

void SyncEngine::spread(const std::shared_ptr<Run> &run, int count,
                        std::function<void(int, std::function<void()>)> start, std::function<void()> all)
{
    auto s = std::make_shared<Spread>();
    s->count = count;
    s->start = std::move(start);
    s->all = std::move(all);
    pump(run, s);
}

void SyncEngine::pump(const std::shared_ptr<Run> &run, const std::shared_ptr<Spread> &s)
{
    // The first goes alone: it makes the folder the others go into (folders made side by side by
    // several requests make some servers refuse all but one).
    const int width = s->firstDone ? picturesAtOnce : 1;
    while (!run->failed && s->inFlight < width && s->next < s->count) {
        const int index = s->next++;
        ++s->inFlight;
        s->start(index, [this, run, s] {
            --s->inFlight;
            s->firstDone = true;
            pump(run, s);
        });
    }
    if (!run->failed && s->inFlight == 0 && s->next >= s->count && s->all)
        std::exchange(s->all, nullptr)();
}

QString SyncEngine::openPicture(const QString &part, const QString &stored, const std::optional<CipherKey> &key)
{
    // A picture that went up before the account was encrypted is plain and named by its SHA-256.
    QString plain = part;
    std::optional<CipherKey> namedWith;
    if (ArchiveCipher::isEncrypted(part)) {
        if (!key)
            throw SyncFormat::encrypted();
        plain = part + QStringLiteral(".plain");
        ArchiveCipher::decryptFile(part, plain, *key);
        QFile::remove(part);
        namedWith = key;
    }
    // A cut-off or altered body never becomes a picture of the diary.
    if (SyncDiary::storedName(plain, namedWith).section(QLatin1Char('.'), 0, 0) !=
        stored.section(QLatin1Char('.'), 0, 0))
        throw SyncError(QStringLiteral("云端的图片 %1 下载不完整，本次同步没有改动任何内容，请稍后再试。").arg(stored));
    return plain;
}

void SyncEngine::mergePulled(std::shared_ptr<Run> run)
{
    then(run,
         m_db->worker().run([diary = run->diary, state = run->state, pulled = run->pulled, checked = run->formatChecked,
                             salt = run->keySalt] {
             SyncReport report;
             const bool changed = diary->merge(*pulled, report);
             if (!checked)
                 state->setMeta(QStringLiteral("format"), QString::number(SyncFormat::version));
             state->setMeta(QStringLiteral("keySalt"), salt);
             return std::make_pair(report, changed);
         }),
         [this, run](const std::pair<SyncReport, bool> &merged) {
             run->report.downloaded += merged.first.downloaded;
             run->report.conflicts += merged.first.conflicts;
             // The batches a snapshot just read covers are not fetched (none after it has been yet).
             const QMap<QString, int64_t> covers = run->pulled->covers;
             if (!covers.isEmpty()) {
                 const QList<SyncDiary::Batch> rest = run->batches.mid(run->groupEnd);
                 run->batches.resize(run->groupEnd);
                 for (const SyncDiary::Batch &b : rest)
                     if (b.seq == 0 || b.seq > covers.value(b.device))
                         run->batches.append(b);
             }
             run->pulled = std::make_shared<const SyncDiary::Pulled>();
             if (merged.second)
                 m_db->changes().announce();
             run->groupStart = run->groupEnd;
             if (run->groupStart >= run->batches.size())
                 return preparePush(run);
             run->settling = false;
             fetchBatches(run);
             settleGroup(run);
         });
}

void SyncEngine::preparePush(std::shared_ptr<Run> run)
{
    then(run, m_db->worker().run([diary = run->diary] { return diary->preparePush(); }), [this, run](int total) {
        run->pushTotal = total;
        pushNext(run);
    });
}

// One bounded batch after the other, each recorded as agreed once the server holds it: memory stays
// flat however large the diary, and a sync stopped between batches sends only the rest next time.
// The worker makes the next batch while one goes up; they go up strictly in order, because a
// computer that has read a batch never looks at the numbers below it again.
void SyncEngine::pushNext(std::shared_ptr<Run> run)
{
    const auto make = [this, run] {
        return m_db->worker().run([diary = run->diary] { return diary->nextPush(SyncFormat::batchItems); });
    };
    if (!run->nextPush.isValid())
        run->nextPush = make();
    then(run, std::exchange(run->nextPush, {}), [this, run, make](const SyncDiary::Push &push) {
        run->push = push;
        if (push.items.isEmpty())
            return pushDone(run);
        run->nextPush = make();
        if (push.uploads.size() > fewPictures && !run->picturesListed)
            return listPictures(run);
        uploadPictures(run);
    });
}

// Every batch is recorded (the worker records them in order, before this): the next sync reads
// only what is written from here on.
void SyncEngine::pushDone(std::shared_ptr<Run> run)
{
    then(run, m_db->worker().run([diary = run->diary] { diary->pushDone(); }), [this, run] {
        // A computer joining leaves the snapshot to a later sync: a new computer's first sync is the
        // one its owner waits for, and a snapshot of a large diary takes as long again.
        if (run->snapshotsListed && !run->joining &&
            run->listedSum + run->pushedBatches - run->newestSnapshot >= SyncFormat::snapshotEvery)
            return writeSnapshot(run);
        finish(run);
    });
}

// Many pictures to send: the picture folder is listed once, and those already there (sent by another
// computer, or before an interruption) cost no request more.
void SyncEngine::listPictures(std::shared_ptr<Run> run)
{
    run->picturesListed = true;
    listFolder(run, SyncFormat::pictureFolder(), [this, run](const QList<WebDavEntry> &entries) {
        QSet<QString> there;
        for (const WebDavEntry &entry : entries) {
            if (!entry.isDir && !entry.name.startsWith(QStringLiteral("tmp-")))
                there.insert(entry.name);
        }
        QList<std::pair<QString, QString>> known;
        for (const auto &upload : std::as_const(run->push.uploads))
            if (there.contains(upload.second))
                known.append(upload);
        if (known.isEmpty())
            return uploadPictures(run);
        then(run, m_db->worker().run([state = run->state, known] {
            state->transaction([&] {
                for (const auto &upload : known)
                    state->addPicture(upload.second);
            });
        }),
             [this, run, there] {
                 run->push.uploads.removeIf([&there](const auto &upload) { return there.contains(upload.second); });
                 uploadPictures(run);
             });
    });
}

QFuture<bool> SyncEngine::placeFile(const std::shared_ptr<Run> &run, const QString &localFile,
                                    const QString &remotePath)
{
    // The temporary name follows from the final one: a picture whose upload was cut short is put
    // again under the same temporary name by the next sync (its note still waits to go up), so none
    // is left behind; a batch's leftovers are removed when the batch folder is listed.
    const QString folder = remotePath.section(QLatin1Char('/'), 0, -2) + QLatin1Char('/');
    const QString temp =
        folder + QStringLiteral("tmp-%1-%2").arg(run->deviceId, remotePath.section(QLatin1Char('/'), -1));
    auto client = run->client;
    return client->put(localFile, temp)
        .then(this,
              [client, temp, remotePath](QFuture<void> f) {
                  f.waitForFinished();
                  return client->moveNew(temp, remotePath);
              })
        .unwrap()
        .then(this, [client, temp](QFuture<bool> f) {
            const bool placed = f.result();
            if (!placed)
                client->remove(temp);
            return placed;
        });
}

// The batch's pictures go up a few at a time; the batch that refers to them only once all are there.
void SyncEngine::uploadPictures(std::shared_ptr<Run> run)
{
    if (run->progress)
        run->progress(QStringLiteral("上传"), run->report.uploaded, run->pushTotal);
    const QList<std::pair<QString, QString>> uploads = run->push.uploads;
    spread(
        run, int(uploads.size()),
        [this, run, uploads](int index, std::function<void()> done) {
            const auto [path, stored] = uploads[index];
            const auto place = [this, run, stored, done](const QString &file) {
                // A picture already there under its content's name is the same picture.
                then(run, placeFile(run, file, SyncFormat::pictureFolder() + stored), [done](bool) { done(); });
            };
            if (!run->key)
                return place(path);
            const QString sealed = run->temp->filePath(QStringLiteral("out-") + stored);
            then(run,
                 QtConcurrent::run([path, sealed, key = *run->key] { ArchiveCipher::encryptFile(path, sealed, key); }),
                 [place, sealed] { place(sealed); });
        },
        [this, run] { uploadBatch(run); });
}

void SyncEngine::uploadBatch(std::shared_ptr<Run> run)
{
    const QString name = SyncFormat::batchName(run->deviceId, run->push.seq);
    const QString local = run->temp->filePath(QStringLiteral("out-") + name);
    QFile file(local);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(run->push.batch) != run->push.batch.size())
        return fail(run, std::make_exception_ptr(FileError(QStringLiteral("cannot write %1").arg(local))));
    file.close();
    then(run, placeFile(run, local, SyncFormat::batchFolder() + name), [this, run](bool placed) {
        if (!placed)
            throw SyncError(
                QStringLiteral("云端已有同名的同步记录（另一台设备使用了相同的设备编号），本次上传已放弃。"));
        // Recorded on the worker while the next batch goes up; a failure to record fails the run.
        then(run, m_db->worker().run([diary = run->diary, push = run->push] { diary->pushed(push); }), [] {});
        run->report.uploaded += int(run->push.items.size());
        ++run->pushedBatches;
        run->push = {};
        pushNext(run);
    });
}

// Everything went up and many batches came since the last snapshot: a new one, part by part, each
// through a temporary name. One that cannot be made now (a row written meanwhile) waits for a later sync.
void SyncEngine::writeSnapshot(std::shared_ptr<Run> run)
{
    then(run, m_db->worker().run([diary = run->diary] { return diary->startSnapshot(SyncFormat::batchItems); }),
         [this, run](const SyncDiary::Snapshot &snapshot) { placeSnapshot(run, snapshot, 0); });
}

void SyncEngine::placeSnapshot(std::shared_ptr<Run> run, SyncDiary::Snapshot snapshot, int index)
{
    if (index >= snapshot.parts)
        return finish(run);
    then(run, m_db->worker().run([diary = run->diary, index] { return diary->snapshotPart(index); }),
         [this, run, snapshot, index](const QByteArray &part) {
             if (part.isEmpty())
                 return finish(run);
             const QString name = SyncFormat::snapshotName(snapshot.covered, run->deviceId, index + 1, snapshot.parts);
             const QString local = run->temp->filePath(QStringLiteral("out-") + name);
             QFile file(local);
             if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(part) != part.size())
                 throw FileError(QStringLiteral("cannot write %1").arg(local));
             file.close();
             then(run, placeFile(run, local, SyncFormat::snapshotFolder() + name),
                  [this, run, snapshot, index, local](bool) {
                      QFile::remove(local);
                      placeSnapshot(run, snapshot, index + 1);
                  });
         });
}

void SyncEngine::finish(std::shared_ptr<Run> run)
{
    run->report.finishedAt = QDateTime::currentMSecsSinceEpoch();
    then(run, m_db->worker().run([state = run->state, report = run->report] {
        state->setMeta(QStringLiteral("lastSync"), QString::number(report.finishedAt));
        state->close();
    }),
         [run] {
             run->lock.reset();
             run->promise.addResult(run->report);
             run->promise.finish();
         });
}
