/*
 * Times benchmark work and keeps every figure. measureFloor opens the generated database read-only
 * and runs one untimed full scan of `note` to warm the cache. It then times `repeats` more scans
 * and stores their median as the floor. measure times a callback the same way and divides its
 * median by that floor, so measureFloor has to run first; until it does, m_floorMs stays 0 and
 * ratios are left out. record appends each figure to the results and, unless quiet, prints it
 * through one shared stderr stream. note only prints. median and percentile sort a copy and return
 * 0 for an empty list.
 */
#include "BenchContext.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

QTextStream &progress()
{
    // A single function-local stream, so record and note both write through the same buffered
    // stderr writer; Qt::endl flushes at the end of each line.
    static QTextStream s(stderr);
    return s;
}

// One row of `note` as the floor copies it: every column, integers as integers, texts as bytes.
struct RawRow
{
    std::string texts[6]; // title, content, music, mood, moodLevel, location
    int64_t ints[7];      // id, contentType, weather, weatherLevel, time, categoryId, isRemove
};

// Copies every row into a RawRow, so the timing covers materialising each column and not just
// stepping. Throws with SQLite's own message when prepare fails. The rows are dropped on return
// and only their count comes back.
size_t scanFloor(sqlite3 *db)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT id, title, content, contentType, music, weather, weatherLevel, mood, moodLevel, "
                           "location, time, categoryId, isRemove FROM note",
                           -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    std::vector<RawRow> rows;
    auto text = [st](int col) {
        // Text is fetched before the byte count so the count refers to the text form. A NULL
        // column gives an empty string, and the length comes from the byte count, so embedded zero
        // bytes are kept.
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, col));
        return p ? std::string(p, size_t(sqlite3_column_bytes(st, col))) : std::string();
    };
    // Any step result other than SQLITE_ROW, SQLITE_DONE included, ends the scan.
    while (sqlite3_step(st) == SQLITE_ROW) {
        RawRow r;
        r.ints[0] = sqlite3_column_int64(st, 0);
        r.texts[0] = text(1);
        r.texts[1] = text(2);
        r.ints[1] = sqlite3_column_int64(st, 3);
        r.texts[2] = text(4);
        r.ints[2] = sqlite3_column_int64(st, 5);
        r.ints[3] = sqlite3_column_int64(st, 6);
        r.texts[3] = text(7);
        r.texts[4] = text(8);
        r.texts[5] = text(9);
        r.ints[4] = sqlite3_column_int64(st, 10);
        r.ints[5] = sqlite3_column_int64(st, 11);
        r.ints[6] = sqlite3_column_int64(st, 12);
        rows.push_back(std::move(r));
    }
    sqlite3_finalize(st);
    return rows.size();
}

} // namespace

BenchContext::BenchContext(const UiContext &ui, QString dataDir, int notes, bool quiet)
    : m_ui(ui), m_dataDir(std::move(dataDir)), m_notes(notes), m_quiet(quiet)
{
}

QString BenchContext::databasePath() const
{
    return QDir(m_dataDir).filePath(QStringLiteral("databases/note.db"));
}

void BenchContext::measureFloor(int repeats)
{
    sqlite3 *db = nullptr;
    // sqlite3_open_v2 may hand back a handle even when it fails, so the handle is closed before
    // throwing.
    if (sqlite3_open_v2(databasePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open the generated database");
    }
    // This scan is not timed, so every timed scan starts with the same warm cache.
    scanFloor(db); // warm the page cache
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer t;
        t.start();
        scanFloor(db);
        // Nanoseconds to fractional milliseconds, e.g. 2,500,000 ns becomes 2.5 ms.
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    sqlite3_close(db);
    // Kept so later measure calls have a denominator; the floor's own entry records a ratio of
    // exactly 1.
    m_floorMs = median(times);
    record(QStringLiteral("floor: raw sqlite3 scan of note"), m_floorMs, 1.0);
}

double BenchContext::measure(const QString &name, int repeats, const std::function<void()> &fn, bool withRatio)
{
    std::vector<double> times;
    // A repeats value below 1 still runs once, so times is never empty and the median is a real
    // measurement.
    for (int i = 0; i < std::max(1, repeats); ++i) {
        QElapsedTimer t;
        t.start();
        fn();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const double m = median(times);
    // A ratio is recorded only when requested and when a floor exists, which also avoids dividing
    // by a zero floor.
    record(name, m, withRatio && m_floorMs > 0 ? std::optional<double>(m / m_floorMs) : std::nullopt);
    return m;
}

void BenchContext::record(const QString &name, double ms, std::optional<double> ratio)
{
    m_results.push_back({name, ms, ratio});
    if (!m_quiet) {
        // A negative width left-aligns the name in 48 characters; the time is right-aligned in 10
        // with 2 decimals, e.g. 12.3456 prints as "     12.35".
        progress() << QStringLiteral("  %1  %2 ms").arg(name, -48).arg(ms, 10, 'f', 2);
        if (ratio)
            progress() << QStringLiteral("  %1x").arg(*ratio, 6, 'f', 2);
        progress() << Qt::endl;
    }
}

void BenchContext::note(const QString &line)
{
    if (!m_quiet)
        progress() << "  " << line << Qt::endl;
}

double BenchContext::median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // An odd count takes the middle value; an even count averages the two middle ones, e.g.
    // {1,3,5,9} gives (3+5)/2 = 4.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double BenchContext::percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Nearest rank: ceil(p/100 × n) is a 1-based rank, then clamped into the list. For n=10 and
    // p=95, ceil(9.5)=10 gives index 9. A rank of 0 maps to index 0, and a p above 100 clamps to
    // the last value.
    const size_t rank = size_t(std::ceil(p / 100.0 * double(values.size())));
    return values[std::min(values.size() - 1, rank == 0 ? 0 : rank - 1)];
}
