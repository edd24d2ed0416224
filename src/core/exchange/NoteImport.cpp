/*
 * Imports entries read from other journal formats into the diary, together with the pictures they
 * use. makePlan compares the entries with the keys the ImportLedger already knows and with the
 * existing categories, which gives the dry-run report. importNow then copies the pictures into a
 * locked work folder and writes the list of moves. It inserts the notes through
 * DiaryTables::append, settles the ledger, and only then moves the pictures into the image folder.
 * A run stopped between the commit and the moves leaves its work folder and moves.json behind,
 * which finishInterrupted completes on a later call.
 */
#include "exchange/NoteImport.h"

#include "base/Clock.h"
#include "base/Errors.h"
#include "exchange/ExchangeError.h"
#include "exchange/ExportPictures.h"
#include "exchange/ImportLedger.h"
#include "exchange/ImportReaders.h"
#include "paths/AppPath.h"
#include "store/AppDB.h"
#include "store/DiaryTables.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Prefix of picture references in note text. What follows it is the picture's name inside the
// image folder.
const QString imagePrefix = QStringLiteral("assets:///image/");
const QString tagsLabel = QStringLiteral("标签");

// What an import is about to do: the report of its dry run, the entries that are new, and the
// picture files their notes bring (by the source file's canonical path).
struct Plan
{
    ImportReport report;
    // Indexes into source.entries of the entries to write, in source order.
    QList<qsizetype> fresh;
    // Each canonical source file appears once, under the name from the first entry that used it.
    QList<std::pair<QString, QString>> pictures; // source file, the name its first entry gives it
    QSet<QString> tooLarge;                      // source files not carried
    QStringList missing;                         // pictures listed whose file is gone
};

QString folderOf(AppDB &db)
{
    return QFileInfo(db.databasePath()).absolutePath();
}

int yearOf(int64_t timeMs)
{
    return QDateTime::fromMSecsSinceEpoch(timeMs).date().year();
}

Plan makePlan(const ImportSource &source, const QSet<QByteArray> &known, const QSet<QString> &categories,
              const ImportOptions &options)
{
    Plan plan;
    ImportReport &r = plan.report;
    r.entries = int(source.entries.size());
    r.skipped = source.skipped;
    QHash<QByteArray, QString> seen; // key → where it first stood
    QSet<QString> pictureFiles;
    for (qsizetype i = 0; i < source.entries.size(); ++i) {
        const ImportEntry &e = source.entries[i];
        // A key the ledger or the notes already know counts as imported before, and the entry is
        // left out.
        if (known.contains(e.sourceKey)) {
            ++r.importedBefore;
            continue;
        }
        // When the same key appears twice in one source, only the first entry is kept. The later
        // one is counted as imported before and listed in skipped, naming both places.
        if (const auto first = seen.constFind(e.sourceKey); first != seen.cend()) {
            ++r.importedBefore;
            r.skipped.append(QStringLiteral("%1：与 %2 相同，只导入一次").arg(e.where, *first));
            continue;
        }
        seen.insert(e.sourceKey, e.where);
        plan.fresh.append(i);
        ++r.notes;
        ++r.byYear[yearOf(e.note.time)];
        r.notCarried += e.notCarried;
        // options.category, when set, replaces every entry's own category. An empty name means no
        // category and is never listed as new.
        const QString category = options.category.value_or(e.note.categoryName);
        if (!category.isEmpty() && !categories.contains(category) && !r.newCategories.contains(category))
            r.newCategories.append(category);
        // keptAsText counts entries, not values. An entry with any tags adds one under tagsLabel.
        // Extra labels are deduplicated per entry, so two extras with one label count once.
        if (!e.tags.isEmpty())
            ++r.keptAsText[tagsLabel];
        QSet<QString> labels;
        for (const auto &extra : e.extras)
            labels.insert(extra.first);
        for (const QString &label : std::as_const(labels))
            ++r.keptAsText[label];
        for (const ImportPicture &p : e.pictures) {
            const QFileInfo file(p.path);
            // canonicalFilePath is empty for a missing file and resolves symbolic links, so two
            // paths to one file count as one picture.
            const QString path = file.canonicalFilePath();
            // A missing picture is reported and recorded in plan.missing. importNow then refuses
            // the whole import.
            if (path.isEmpty() || !file.isFile()) {
                r.notCarried.append(QStringLiteral("%1：图片 %2 找不到").arg(e.where, p.name));
                plan.missing.append(p.path);
                continue;
            }
            // A file already planned, for this entry or an earlier one, is not listed again.
            if (pictureFiles.contains(path))
                continue;
            pictureFiles.insert(path);
            // An oversized file is marked as not carried, and its reference stays as written. The
            // MB figure in the message is an integer division.
            if (file.size() > NoteImport::maxPictureBytes) {
                plan.tooLarge.insert(path);
                r.notCarried.append(QStringLiteral("%1：图片 %2 超过 %3 MB，未带入，引用保留原样")
                                        .arg(e.where, p.name)
                                        .arg(NoteImport::maxPictureBytes / (1024 * 1024)));
                continue;
            }
            plan.pictures.append({path, p.name});
            ++r.pictures;
        }
    }
    return plan;
}

// The plan against the diary as it is now: the keys imported before and the categories' names are
// read on the database worker, which this thread waits for.
Plan planFor(AppDB &db, const ImportSource &source, const ImportOptions &options)
{
    // Both sets are read in one task on the database worker, while this thread blocks on its
    // result.
    const auto [known, categories] =
        db.worker()
            .run([&db, folder = folderOf(db)] {
                QSet<QString> names;
                for (const Category &c : db.categoryDao().categoryRepository()->allNow())
                    names.insert(c.categoryName);
                return std::make_pair(ImportLedger::knownKeys(folder, *db.noteDao().noteRepository()), names);
            })
            .result();
    return makePlan(source, known, categories, options);
}

bool sameBytes(const QString &a, const QString &b)
{
    QFile fa(a), fb(b);
    // Files of different sizes, or that fail to open, are treated as different without reading any
    // bytes.
    if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash ha(QCryptographicHash::Sha256), hb(QCryptographicHash::Sha256);
    // Compares SHA-256 digests of the two whole files. A read error in either file counts as
    // different.
    return ha.addData(&fa) && hb.addData(&fb) && ha.result() == hb.result();
}

// A name inside the image folder for `wanted`: itself when free (or when the file there holds the
// same bytes as `source`, which is then used as it is), else "stem-2.ext", "stem-3.ext", … (no blank
// or bracket, which would end a reference in the text).
QString freeName(const QString &imageDir, const QString &wanted, const QString &source, const QSet<QString> &taken,
                 bool *reuse)
{
    *reuse = false;
    // A name is taken if this run already gave it out (compared case-folded, so "A.png" and
    // "a.png" clash) or if a file of that name exists in the image folder.
    const auto takenHere = [&](const QString &name) {
        return taken.contains(name.toCaseFolded()) || QFileInfo::exists(imageDir + name);
    };
    if (!takenHere(wanted))
        return wanted;
    // Only a file already on disk can be reused. A name handed out earlier in this run never is,
    // even when the bytes match.
    if (!taken.contains(wanted.toCaseFolded()) && sameBytes(source, imageDir + wanted)) {
        *reuse = true;
        return wanted;
    }
    // Numbering applies to the file part. For example, a taken "2020/img.jpg" tries
    // "2020/img-2.jpg", then "2020/img-3.jpg". A name starting with its only dot, such as ".x",
    // counts as all stem and gives ".x-2". The loop returns at the first free candidate.
    const qsizetype slash = wanted.lastIndexOf(QLatin1Char('/'));
    const QString folder = wanted.left(slash + 1);
    const QString file = wanted.mid(slash + 1);
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? file.left(dot) : file;
    const QString extension = dot > 0 ? file.mid(dot) : QString();
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1%2-%3%4").arg(folder, stem).arg(n).arg(extension);
        if (!takenHere(candidate))
            return candidate;
    }
}

// The pictures of a plan copied into a work folder, with the name each takes in the image folder.
// The folder holds a lock while the import runs and, from just before the notes commit, the list of
// moves ("moves.json"): an import killed between the commit and the moves is finished by
// NoteImport::finishInterrupted.
struct Staged
{
    // Members are destroyed in reverse order, so the lock declared after dir is released before
    // QTemporaryDir deletes the folder.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<QLockFile> lock;           // released before the folder goes
    QHash<QString, QString> nameOf;            // source file → name in the image folder
    QList<std::pair<QString, QString>> toMove; // staged copy → name in the image folder
};

// Staged copies are named 0, 1, 2 and so on, so they never clash with these two files.
const QString movesFile = QStringLiteral("moves.json");
const QString runLockFile = QStringLiteral("run.lock");

// Writes the list of moves, synced to the disk, before the notes that refer to the pictures commit.
void writeMoves(const Staged &s)
{
    // A JSON array of [copy file name, name in the image folder] pairs. Only the copy's bare file
    // name is stored; readMoves joins it back to the work folder. QSaveFile writes to a temporary
    // file and commits by renaming, so a half-written list never appears under movesFile.
    Json moves = Json::array();
    for (const auto &[copy, name] : s.toMove)
        moves.push_back(Json::array({toStd(QFileInfo(copy).fileName()), toStd(name)}));
    QSaveFile file(s.dir->filePath(movesFile));
    const QByteArray bytes = QByteArray::fromStdString(moves.dump());
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw FileError(QStringLiteral("无法写入导入的工作文件夹：%1").arg(file.errorString()));
}

// The moves a killed import left in `dir`; none when the list is missing or damaged (the import then
// stopped before its notes could commit). Names that would leave the work or image folder are dropped.
QList<std::pair<QString, QString>> readMoves(const QDir &dir, const QString &imageDir)
{
    QFile file(dir.filePath(movesFile));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Parsing is called so it does not throw. Text that is not a JSON array yields no moves.
    const Json moves = Json::parse(file.readAll().toStdString(), nullptr, false);
    if (!moves.is_array())
        return {};
    QList<std::pair<QString, QString>> out;
    for (const Json &move : moves) {
        if (!move.is_array() || move.size() != 2 || !move[0].is_string() || !move[1].is_string())
            continue;
        const QString copy = QString::fromStdString(move[0].get<std::string>());
        const QString name = QString::fromStdString(move[1].get<std::string>());
        // cleanPath collapses "..", so a name such as "../x.png" gives a target outside imageDir
        // and is dropped. The copy must be a bare file name that does not start with a dot, which
        // rules out "." and "..".
        const QString target = QDir::cleanPath(imageDir + name);
        if (copy.isEmpty() || copy.contains(QLatin1Char('/')) || copy.startsWith(QLatin1Char('.')) ||
            !target.startsWith(imageDir) || name.isEmpty())
            continue;
        out.append({dir.filePath(copy), name});
    }
    return out;
}

// Moves a staged copy to its name in the image folder, which must still be free.
bool moveIn(const QString &copy, const QString &imageDir, const QString &name)
{
    // Subfolders in the name are created as needed. An existing target is never overwritten.
    // Rename is tried first, then copy, for example when the two folders sit on different file
    // systems.
    const QString target = imageDir + name;
    QDir().mkpath(QFileInfo(target).absolutePath());
    return !QFileInfo::exists(target) && (QFile::rename(copy, target) || QFile::copy(copy, target));
}

Staged stage(const Plan &plan, const QString &imageDir, const std::function<void()> &step)
{
    Staged s;
    // finishInterrupted later looks for run-* folders in this same import directory.
    s.dir = std::make_unique<QTemporaryDir>(AppPath::getImportDir() + QStringLiteral("run-XXXXXX"));
    if (!s.dir->isValid())
        throw FileError(QStringLiteral("无法建立导入的工作文件夹：%1").arg(s.dir->errorString()));
    s.lock = std::make_unique<QLockFile>(s.dir->filePath(runLockFile));
    // A stale time of 0 disables age-based staleness, so the lock counts as stale only when its
    // owner process is gone. This run holds it until Staged goes away, which tells
    // finishInterrupted to leave the folder alone.
    s.lock->setStaleLockTime(0);
    if (!s.lock->tryLock(0))
        throw FileError(QStringLiteral("无法建立导入的工作文件夹：锁定失败"));
    QSet<QString> taken;
    // For each planned picture, a free name is chosen and the file is copied unless an identical
    // file can be reused. step reports progress and may throw on cancel. A failure here throws
    // before any note is written, and the work folder goes with the unwinding Staged.
    for (const auto &[source, wanted] : plan.pictures) {
        bool reuse = false;
        const QString name = freeName(imageDir, wanted, source, taken, &reuse);
        taken.insert(name.toCaseFolded());
        s.nameOf.insert(source, name);
        if (!reuse) {
            const QString copy = s.dir->filePath(QString::number(s.toMove.size()));
            if (!QFile::copy(source, copy))
                throw FileError(QStringLiteral("无法读取图片 %1，没有导入任何内容").arg(source));
            s.toMove.append({copy, name});
        }
        step();
    }
    return s;
}

// The entry's text with each of its pictures referred to by the name it took in the image folder.
QString withPictureNames(const ImportEntry &e, const QHash<QString, QString> &nameOf)
{
    // Maps old references to new ones, only for pictures whose name changed. Oversized files are
    // absent from nameOf, get an empty name, and are left as written.
    QHash<QString, QString> renamed;
    for (const ImportPicture &p : e.pictures) {
        const QString name = nameOf.value(QFileInfo(p.path).canonicalFilePath());
        if (!name.isEmpty() && name != p.name)
            renamed.insert(imagePrefix + p.name, imagePrefix + name);
    }
    // With nothing renamed, the text is returned as it is, without a rewrite pass.
    if (renamed.isEmpty())
        return e.note.content;
    return ExportPictures::rewrite(e.note.content, [&renamed](const QString &ref) -> std::optional<QString> {
        const auto it = renamed.constFind(ref);
        return it == renamed.cend() ? std::nullopt : std::optional<QString>(*it);
    });
}

// Appends extras and tags as lines after the text. For example, extras {("Weather",
// "sunny\nwarm")} and the tag " #my tag" add a blank line, then "Weather：sunny warm", then
// "#my_tag". Text that already ends in a newline gets one more newline, otherwise two, so exactly
// one blank line separates them.
QString withTail(QString content, const QStringList &tags, const QList<std::pair<QString, QString>> &extras)
{
    QStringList lines;
    for (const auto &[label, value] : extras)
        lines.append(label + QStringLiteral("：") + QString(value).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList hashed;
    for (const QString &tag : tags) {
        QString word = tag.trimmed();
        // Every leading '#' is stripped, so "##x" becomes "#x" again. A tag made only of '#' and
        // blanks is dropped.
        while (word.startsWith(QLatin1Char('#')))
            word.remove(0, 1);
        word.replace(blanks, QStringLiteral("_"));
        if (!word.isEmpty())
            hashed.append(QLatin1Char('#') + word);
    }
    if (!hashed.isEmpty())
        lines.append(hashed.join(QLatin1Char(' ')));
    if (lines.isEmpty())
        return content;
    if (!content.isEmpty())
        content += content.endsWith(QLatin1Char('\n')) ? QStringLiteral("\n") : QStringLiteral("\n\n");
    return content + lines.join(QLatin1Char('\n'));
}

// The category `name` of the diary, made when missing (with `preferred` as its id when that is free).
class CategoryPicker
{
public:
    // Names are loaded once. Categories made later are added to the map, so a name repeated across
    // entries creates one category.
    explicit CategoryPicker(AppDB &db) : m_db(db)
    {
        for (const Category &c : db.categoryDao().categoryRepository()->allNow())
            m_byName.insert(c.categoryName, c.id);
    }

    int64_t idOf(const QString &name, int64_t preferred)
    {
        // An empty name creates nothing and returns -1.
        if (name.isEmpty())
            return -1;
        if (const auto it = m_byName.constFind(name); it != m_byName.cend())
            return *it;
        Category c;
        c.categoryName = name;
        // Tries preferred when it is positive and free, then the id a new Category starts with if
        // that is free, else one above the current largest. For example, if 3 is taken and the
        // largest is 7, the new category gets 8. importNow passes -1 when options.category is set,
        // so the source's id is never tried then.
        c.id = isFree(preferred) ? preferred : isFree(c.id) ? c.id : largest() + 1;
        m_db.categoryDao().categoryRepository()->insertNow(c);
        m_byName.insert(name, c.id);
        made.append(name);
        return c.id;
    }

    QStringList made;

private:
    bool isFree(int64_t id)
    {
        return id > 0 &&
               !m_db.getDB().prepare(QStringLiteral("SELECT 1 FROM category WHERE id = ?")).bind(1, id).step();
    }
    int64_t largest()
    {
        // coalesce gives 0 for an empty table, so the first id made this way is 1.
        Statement st = m_db.getDB().prepare(QStringLiteral("SELECT coalesce(max(id), 0) FROM category"));
        st.step();
        return st.intAt(0);
    }

    AppDB &m_db;
    QHash<QString, int64_t> m_byName;
};

struct Written
{
    // Filled inside the append callback and read afterwards: the entry indexes written, their
    // ledger rows, the entries skipped because another import took them meanwhile, and the
    // categories made.
    QList<qsizetype> entries;
    QList<ImportLedger::Row> rows;
    int knownMeanwhile = 0;
    QStringList madeCategories;
};

} // namespace

// Unknown names give nullopt.
std::optional<NoteImport::Format> NoteImport::formatNamed(const QString &name)
{
    if (name == QLatin1String("md"))
        return Format::Markdown;
    if (name == QLatin1String("jrnl"))
        return Format::Jrnl;
    if (name == QLatin1String("dayone"))
        return Format::DayOne;
    if (name == QLatin1String("rednotebook"))
        return Format::RedNotebook;
    return std::nullopt;
}

ImportSource NoteImport::readNow(Format format, const QString &path, const std::atomic_bool *cancel)
{
    switch (format) {
    case Format::Markdown:
        return ImportReaders::readMarkdownFolder(path, cancel);
    case Format::Jrnl:
        return ImportReaders::readJrnl(path, cancel);
    case Format::DayOne:
        return ImportReaders::readDayOne(path, cancel);
    case Format::RedNotebook:
        return ImportReaders::readRedNotebook(path, cancel);
    }
    Q_UNREACHABLE();
}

QString NoteImport::noteText(const ImportEntry &entry)
{
    return withTail(entry.note.content, entry.tags, entry.extras);
}

ImportReport NoteImport::dryRunNow(AppDB &db, const ImportSource &source, const ImportOptions &options)
{
    return planFor(db, source, options).report;
}

ImportReport NoteImport::importNow(AppDB &db, const ImportSource &source, const ImportOptions &options,
                                   QPromise<ImportReport> *promise)
{
    // Without a promise, as from importPath, nothing is ever cancelled and no progress is
    // reported.
    const auto cancelled = [promise] { return promise && promise->isCanceled(); };
    const auto stopIfCancelled = [&cancelled] {
        if (cancelled())
            throw ExchangeCancelledError(QStringLiteral("导入已取消，没有导入任何内容"));
    };
    const QString folder = folderOf(db);
    const Plan plan = planFor(db, source, options);
    // A single missing picture stops the import before anything is copied or written.
    if (!plan.missing.isEmpty())
        throw FileError(QStringLiteral("图片 %1 找不到了，没有导入任何内容").arg(plan.missing.constFirst()));
    int done = 0;
    const auto step = [&] {
        if (promise)
            promise->setProgressValue(++done);
        stopIfCancelled();
    };
    if (promise)
        promise->setProgressRange(0, int(plan.pictures.size() + plan.fresh.size()));
    stopIfCancelled();

    const QString imageDir = AppPath::getImageDir();
    Staged staged = stage(plan, imageDir, step);
    // moves.json is written only when there are copies to move. A work folder without it is simply
    // deleted by finishInterrupted.
    if (!staged.toMove.isEmpty())
        writeMoves(staged);

    auto ledger = std::make_shared<ImportLedger>();
    auto written = std::make_shared<Written>();
    QFuture<void> committed = DiaryTables(db).append([&](AppDB &store) {
        NoteRepositoryImpl *notes = store.noteDao().noteRepository();
        // Known keys are read again inside the write, so entries imported by another run since
        // planning are skipped, not duplicated.
        const QSet<QByteArray> keys = ledger->open(folder, *notes);
        CategoryPicker picker(store);
        for (const qsizetype i : std::as_const(plan.fresh)) {
            const ImportEntry &e = source.entries[i];
            if (keys.contains(e.sourceKey)) {
                ++written->knownMeanwhile; // another import took it since the plan was made
                continue;
            }
            Note n = e.note;
            n.partial = false;
            n.categoryName.clear();
            n.categoryId =
                picker.idOf(options.category.value_or(e.note.categoryName), options.category ? -1 : e.note.categoryId);
            n.content = withTail(withPictureNames(e, staged.nameOf), e.tags, e.extras);
            // The source id is used when positive, otherwise the current time in milliseconds.
            // Either is passed to freeIdNow, whose result becomes the note's id.
            n.id = notes->freeIdNow(n.id > 0 ? n.id : Clock::nowMs());
            notes->insertNow(n);
            written->entries.append(i);
            written->rows.append({e.sourceKey, n.id, n.time});
            step();
        }
        written->madeCategories = picker.made;
        // A cancel after the inserts throws from inside the callback. waitForFinished below then
        // rethrows it, and the ledger rows are dropped.
        stopIfCancelled();
        // Keys are recorded as pending inside the write. settleLedger marks them done, or drops
        // them, once the outcome is known.
        ledger->addPending(written->rows);
    });
    // Runs on the database worker and waits. If the callback failed before opening the ledger,
    // there is nothing to settle.
    const auto settleLedger = [&db, ledger, written](bool ok) {
        db.worker()
            .run([ledger, written, ok] {
                if (!ledger->isOpen())
                    return;
                QList<QByteArray> keys;
                for (const ImportLedger::Row &row : written->rows)
                    keys.append(row.sourceKey);
                ok ? ledger->markDone(keys) : ledger->dropPending(keys);
                ledger->close();
            })
            .waitForFinished();
    };
    try {
        // waitForFinished rethrows an exception raised in the append. The ledger is settled as
        // failed and the exception passes on. Staged then unwinds, releasing the lock and deleting
        // the work folder with its copies.
        committed.waitForFinished();
    } catch (...) {
        settleLedger(false);
        throw;
    }
    settleLedger(true);

    // Starts from the plan, then recounts notes and years from the entries actually written and
    // lists only the categories actually made. The picture count stays as planned.
    ImportReport report = plan.report;
    report.dryRun = false;
    report.notes = int(written->entries.size());
    report.importedBefore += written->knownMeanwhile;
    report.newCategories = written->madeCategories;
    report.byYear.clear();
    for (const qsizetype i : std::as_const(written->entries))
        ++report.byYear[yearOf(source.entries[i].note.time)];
    bool allMoved = true;
    // Moves start only after the notes and the ledger are settled. A picture that cannot move is
    // reported, and its copy is kept.
    for (const auto &[copy, name] : std::as_const(staged.toMove)) {
        if (!moveIn(copy, imageDir, name)) {
            allMoved = false;
            report.notCarried.append(QStringLiteral("图片 %1 没能放进日记的图片文件夹，下次启动时再试").arg(name));
        }
    }
    // The notes refer to the pictures that did not move: their copies stay for the next start.
    staged.dir->setAutoRemove(allMoved);
    // Changes are announced only when at least one note was added.
    if (report.notes > 0)
        db.changes().announce();
    return report;
}

int NoteImport::finishInterrupted(AppDB &db)
{
    const QDir root(AppPath::getImportDir());
    // Only run-* directories are considered, and symbolic links are skipped.
    const QStringList runs = root.entryList({QStringLiteral("run-*")}, QDir::Dirs | QDir::NoSymLinks);
    if (runs.isEmpty())
        return 0;
    const QString imageDir = AppPath::getImageDir();
    int moved = 0;
    for (const QString &run : runs) {
        const QDir dir(root.filePath(run));
        QLockFile lock(dir.filePath(runLockFile));
        lock.setStaleLockTime(0); // stale only when the process holding it is gone
        // tryLock succeeds when no process holds the lock or when its holder has died.
        if (!lock.tryLock(0))
            continue; // an import still running, here or in another process
        const QList<std::pair<QString, QString>> moves = readMoves(dir, imageDir);
        if (!moves.isEmpty()) {
            // Only pictures a note refers to came in with a commit; the others wait for notes that
            // never committed.
            QSet<QString> wanted;
            for (const auto &move : moves)
                wanted.insert(imagePrefix + move.second);
            NoteRepositoryImpl *notes = db.noteDao().noteRepository();
            // Scans every note on the worker and records which of the wanted references appear
            // anywhere in the text, as plain substrings.
            const QSet<QString> referred = db.worker()
                                               .run([notes, wanted] {
                                                   QSet<QString> found;
                                                   notes->forEachNoteNow([&](const Note &n) {
                                                       for (const QString &ref : wanted) {
                                                           if (n.content.contains(ref))
                                                               found.insert(ref);
                                                       }
                                                   });
                                                   return found;
                                               })
                                               .result();
            for (const auto &[copy, name] : moves) {
                // A picture moves only if a note refers to it, its staged copy still exists, and
                // its target name is still free.
                if (referred.contains(imagePrefix + name) && QFileInfo(copy).isFile() && moveIn(copy, imageDir, name))
                    ++moved;
            }
        }
        lock.unlock();
        // The lock is released, then the whole folder is removed, including copies that were not
        // moved.
        QDir(dir.absolutePath()).removeRecursively();
    }
    if (moved > 0)
        db.changes().announce();
    return moved;
}

QFuture<NoteImport::Preview> NoteImport::preview(AppDB &db, Format format, const QString &path,
                                                 const ImportOptions &options)
{
    // db is captured by reference and must outlive the future. Reading cannot be interrupted here;
    // cancellation is checked only after the read, before the dry run.
    return QtConcurrent::run([&db, format, path, options](QPromise<Preview> &promise) {
        Preview p;
        p.source = readNow(format, path);
        if (promise.isCanceled())
            return;
        p.report = dryRunNow(db, p.source, options);
        promise.addResult(std::move(p));
    });
}

QFuture<ImportReport> NoteImport::start(AppDB &db, const ImportSource &source, const ImportOptions &options)
{
    // The source is copied into the task. The promise carries progress and cancellation, and an
    // exception from importNow ends the task without a result.
    return QtConcurrent::run([&db, source, options](QPromise<ImportReport> &promise) {
        promise.addResult(importNow(db, source, options, &promise));
    });
}

// Runs on the calling thread, with no progress and no cancellation.
ImportReport NoteImport::importPath(AppDB &db, Format format, const QString &path, const ImportOptions &options)
{
    return importNow(db, readNow(format, path), options);
}

// listed caps how many items of each list are shown, and a negative value shows all. For example,
// with listed 2 and 5 items not carried, the heading says 5, two items follow, and a last line
// says 3 more.
QStringList ImportReport::lines(int listed) const
{
    QStringList out;
    out << QStringLiteral("%1 %2 篇日记、%3 张图片")
               .arg(dryRun ? QStringLiteral("将导入") : QStringLiteral("已导入"))
               .arg(notes)
               .arg(pictures);
    if (!byYear.isEmpty()) {
        QStringList years;
        for (auto it = byYear.cbegin(); it != byYear.cend(); ++it)
            years << QStringLiteral("%1 年 %2 篇").arg(it.key()).arg(it.value());
        out << QStringLiteral("按年份：") + years.join(QStringLiteral("，"));
    }
    if (importedBefore > 0)
        out << QStringLiteral("以前导入过而跳过：%1 篇").arg(importedBefore);
    if (!newCategories.isEmpty())
        out << (dryRun ? QStringLiteral("将新建分类：") : QStringLiteral("新建了分类：")) +
                   newCategories.join(QStringLiteral("、"));
    if (!keptAsText.isEmpty()) {
        QStringList kept;
        for (auto it = keptAsText.cbegin(); it != keptAsText.cend(); ++it)
            kept << QStringLiteral("%1 %2 篇").arg(it.key()).arg(it.value());
        out << QStringLiteral("作为文字保留在日记末尾：") + kept.join(QStringLiteral("、"));
    }
    const auto list = [&out, listed](const QStringList &items, const QString &heading) {
        if (items.isEmpty())
            return;
        out << heading.arg(items.size());
        for (qsizetype i = 0; i < items.size() && (listed < 0 || i < listed); ++i)
            out << QStringLiteral("  · ") + items[i];
        if (listed >= 0 && items.size() > listed)
            out << QStringLiteral("  · 还有 %1 项").arg(items.size() - listed);
    };
    list(notCarried, QStringLiteral("不能带入（%1 项）："));
    list(skipped, QStringLiteral("跳过（%1 项）："));
    return out;
}
