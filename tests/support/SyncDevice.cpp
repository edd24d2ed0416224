/*
 * Each device owns a temporary folder holding its database, images and temp files, an AppDB, and a
 * SyncEngine that is rebuilt whenever the key setup changes. Note and category edits run on the
 * database worker and are awaited, so a sync started afterwards sees them. contents() reduces a
 * device to sorted strings without local ids, so two devices can be compared after syncing.
 */
#include "SyncDevice.h"

#include <QDir>
#include <QFile>
#include <QHash>

SyncDevice::SyncDevice(const WebDavClient::Account &account, const QString &name) : account(account), name(name)
{
    // The database opens before any engine exists, since each engine is built on it;
    // encrypt(nullopt) then gives an engine without a key.
    TestContext::await(db.open(dir.filePath(QStringLiteral("databases"))));
    encrypt(std::nullopt);
}

SyncEngine::Setup SyncDevice::setup(std::optional<CipherKey> k, const QString &passphrase,
                                    std::optional<PassphraseCheck> check)
{
    // The callback stores any key a passphrase opens into `key`, so engines built later, and
    // tests, see it.
    return SyncEngine::Setup{dir.filePath(QStringLiteral("databases")),
                             imageDir(),
                             dir.filePath(QStringLiteral("tmp")),
                             name,
                             std::move(k),
                             Secret(passphrase),
                             [this](const CipherKey &opened) { key = opened; },
                             std::move(check)};
}

void SyncDevice::encrypt(std::optional<CipherKey> k, const QString &passphrase)
{
    key = std::move(k);
    // Replacing the engine discards the old one along with any state it held.
    engine = std::make_unique<SyncEngine>(db, TestContext::network(), account, setup(key, passphrase));
}

void SyncDevice::askEachTime(const PassphraseCheck &check, const QString &passphrase)
{
    // No key is kept, though the setup callback can still fill `key` when the passphrase opens
    // one.
    key.reset();
    engine = std::make_unique<SyncEngine>(db, TestContext::network(), account, setup(std::nullopt, passphrase, check));
}

void SyncDevice::addWithPicture(const QString &title)
{
    QDir().mkpath(imageDir());
    // The file name is the hex of the title, so each title gets its own file: "ab" gives
    // "6162.png".
    const QString file = title.toUtf8().toHex() + QStringLiteral(".png");
    QFile f(QDir(imageDir()).filePath(file));
    if (f.open(QIODevice::WriteOnly))
        f.write(QByteArray(3000, 'p') + title.toUtf8());
    add(title, QStringLiteral("![](assets:///image/%1)").arg(file));
}

int64_t SyncDevice::add(const QString &title, const QString &content, int64_t categoryId)
{
    return onWorker([this, title, content, categoryId] {
        Note n;
        n.title = title;
        n.content = content;
        n.categoryId = categoryId;
        n.id = db.noteDao().noteRepository()->freeIdNow(n.id);
        return db.noteDao().noteRepository()->insertNow(n);
    });
}

void SyncDevice::change(int64_t id, const std::function<void(Note &)> &edit)
{
    onWorker([this, id, edit] {
        auto n = db.noteDao().noteRepository()->getByIdNow(id);
        // An unknown id changes nothing.
        if (n) {
            edit(*n);
            db.noteDao().noteRepository()->updateNow(*n);
        }
    });
}

void SyncDevice::purge(int64_t id)
{
    onWorker([this, id] { db.noteDao().noteRepository()->removeNow(id); });
}

int64_t SyncDevice::addCategory(const QString &categoryName)
{
    return onWorker([this, categoryName] {
        Category c;
        c.categoryName = categoryName;
        // The category id is taken from its time field.
        c.id = c.time;
        return db.categoryDao().categoryRepository()->insertNow(c);
    });
}

QList<Note> SyncDevice::notes()
{
    return onWorker([this] { return db.noteDao().noteRepository()->allNow(); });
}

QList<Category> SyncDevice::categories()
{
    return onWorker([this] { return db.categoryDao().categoryRepository()->allNow(); });
}

std::optional<Note> SyncDevice::byTitle(const QString &title)
{
    // Returns the first note with that title, or nullopt when none has it.
    for (const Note &n : notes())
        if (n.title == title)
            return n;
    return std::nullopt;
}

QStringList SyncDevice::contents()
{
    QHash<int64_t, QString> names;
    for (const Category &c : categories())
        names.insert(c.id, c.categoryName);
    QStringList out;
    // Each note becomes title|content|isRemove|time|category name; a category id with no match
    // gives an empty name.
    for (const Note &n : notes())
        out.append(QStringLiteral("%1|%2|%3|%4|%5")
                       .arg(n.title, n.content)
                       .arg(n.isRemove)
                       .arg(n.time)
                       .arg(names.value(n.categoryId)));
    // Categories are listed too, so a category with no notes still takes part in the comparison.
    for (const Category &c : categories())
        out.append(QStringLiteral("category|") + c.categoryName);
    // Sorting makes the comparison independent of row order.
    out.sort();
    return out;
}
