#pragma once

#include "TestContext.h"

#include "crypto/ArchiveCipher.h"
#include "crypto/PassphraseCheck.h"
#include "model/Category.h"
#include "model/Note.h"
#include "store/AppDB.h"
#include "sync/SyncEngine.h"
#include "webdav/WebDavClient.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

// One computer of the sync tests: a diary in a temporary folder of its own and the sync of it with
// an account, run in this process.
struct SyncDevice
{
    QTemporaryDir dir;
    AppDB db;
    WebDavClient::Account account;
    QString name;
    std::unique_ptr<SyncEngine> engine;
    std::optional<CipherKey> key; // this computer's encryption key, replaced by one a passphrase opened

    SyncDevice(const WebDavClient::Account &account, const QString &name);
    // The engine for the next syncs, with `k` as the key and `passphrase` to open an account encrypted elsewhere.
    void encrypt(std::optional<CipherKey> k, const QString &passphrase = {});
    // The engine with encryption asked each time: no key kept, only `check`, and `passphrase` typed.
    void askEachTime(const PassphraseCheck &check, const QString &passphrase);
    QString imageDir() const { return dir.filePath(QStringLiteral("images")); }
    // A note linking to a new picture file of its own.
    void addWithPicture(const QString &title);
    SyncReport sync() { return TestContext::await(engine->run()); }

    template <typename F> auto onWorker(F &&f) { return TestContext::await(db.worker().run(std::forward<F>(f))); }
    int64_t add(const QString &title, const QString &content, int64_t categoryId = -1);
    void change(int64_t id, const std::function<void(Note &)> &edit);
    void purge(int64_t id);
    int64_t addCategory(const QString &name);
    QList<Note> notes();
    QList<Category> categories();
    std::optional<Note> byTitle(const QString &title);
    // Everything that syncs, without local ids: each note with its category's name, sorted.
    QStringList contents();

private:
    SyncEngine::Setup setup(std::optional<CipherKey> k, const QString &passphrase,
                            std::optional<PassphraseCheck> check = std::nullopt);
};
