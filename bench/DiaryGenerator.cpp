/*
 * Builds the benchmark diary from one seed. A splitmix64 state is passed by reference through
 * every random choice, so notes() repeats the same sequence for the same options. markdown draws
 * from the caller's state, so its draws are part of that sequence. categories() uses no
 * randomness, and notes() calls it to pick category ids. writePictures seeds its own state from
 * the seed, so picture colours do not depend on note generation. pictureName ties the links in
 * note bodies to the files written.
 */
#include "DiaryGenerator.h"

#include <QColor>
#include <QDir>
#include <QImage>

#include <array>

namespace {

// splitmix64: small, fast and identical on every platform.
uint64_t next(uint64_t &state)
{
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Reduces a 64-bit draw to the range [0, n) by modulo, so n has to be positive.
int below(uint64_t &state, int n)
{
    return int(next(state) % uint64_t(n));
}

const std::array<const char16_t *, 16> kChinese = {
    u"今天天气很好，",         u"我们去公园散步。",         u"晚上读了一本书，",
    u"心情有些复杂。",         u"工作上的事情终于做完了，", u"和朋友一起吃了火锅。",
    u"想起小时候的夏天，",     u"雨一直下到深夜。",         u"明天要早起，",
    u"记录一下这一刻的感受。", u"路边的花开了，",           u"咖啡有点苦。",
    u"周末去看了电影，",       u"学习新的技能需要耐心。",   u"窗外的风很大，",
    u"希望一切顺利。"};

const std::array<const char *, 16> kEnglish = {"morning", "coffee", "walked",  "the river", "quiet",   "notes",
                                               "meeting", "sunset", "reading", "train",     "thought", "garden",
                                               "writing", "music",  "friends", "tomorrow"};

const std::array<const char *, 5> kMoods = {"MOOD_HAPPY", "MOOD_ANGRY", "MOOD_GLOOMY", "MOOD_SAD", "MOOD_NORMAL"};
const std::array<const char *, 3> kLevels = {"HIGH", "MID", "LOW"};
const std::array<int, 6> kWeathers = {0, 1, 4, 5, 8, 9};

// Milliseconds in one day: 24 × 60 × 60 × 1000.
constexpr int64_t kDayMs = 86400000;

} // namespace

DiaryGenerator::DiaryGenerator(Options options) : m_options(options) {}

QString DiaryGenerator::pictureName(int index)
{
    // Pads to four digits, e.g. index 7 gives "bench_0007.png". Note bodies link to this same name
    // and writePictures writes it.
    return QStringLiteral("bench_%1.png").arg(index, 4, 10, QLatin1Char('0'));
}

QString DiaryGenerator::markdown(uint64_t &state, int units, int pictures, bool withRareKeyword)
{
    QString s;
    // Reserves more than units because the last fragment can overshoot before the loop stops; the
    // string is cut back to units afterwards.
    s.reserve(units + 200);
    // This draw is taken only for rare notes. It fixes the length in code units after which the
    // keyword is inserted.
    const int rarePos = withRareKeyword ? below(state, units) : -1;
    bool rareDone = false;
    // Each pass appends one fragment chosen from eight outcomes: a heading 1/8, a list item 1/8, a
    // picture or bold word 1/8, six English words 2/8, three Chinese phrases 3/8.
    while (s.size() < units) {
        switch (below(state, 8)) {
        case 0:
            s += QStringLiteral("\n## ") + QString::fromUtf16(kChinese[size_t(below(state, 16))]) + QLatin1Char('\n');
            break;
        case 1:
            s += QStringLiteral("- ") + QLatin1String(kEnglish[size_t(below(state, 16))]) + QLatin1Char(' ') +
                 QString::fromUtf16(kChinese[size_t(below(state, 16))]) + QLatin1Char('\n');
            break;
        case 2:
            // When pictures exist, a third of these passes become image links. The index is drawn
            // below `pictures`, so a link names one of the files writePictures writes for the same
            // count.
            if (pictures > 0 && below(state, 3) == 0)
                s += QStringLiteral("\n![](assets:///image/") + pictureName(below(state, pictures)) +
                     QStringLiteral(")\n");
            else
                s += QStringLiteral("**") + QLatin1String(kEnglish[size_t(below(state, 16))]) + QStringLiteral("** ");
            break;
        case 3:
        case 4:
            for (int i = 0; i < 6; ++i)
                s += QLatin1String(kEnglish[size_t(below(state, 16))]) + QLatin1Char(' ');
            break;
        default:
            for (int i = 0; i < 3; ++i)
                s += QString::fromUtf16(kChinese[size_t(below(state, 16))]);
            break;
        }
        // The keyword goes in once, wrapped in spaces, right after the first fragment that brings
        // the length to rarePos or beyond.
        if (!rareDone && rarePos >= 0 && s.size() >= rarePos) {
            s += QLatin1Char(' ') + rareKeyword() + QLatin1Char(' ');
            rareDone = true;
        }
    }
    // Cutting to exactly units can split a fragment, or drop the keyword if it was appended near
    // the end.
    s.truncate(units);
    // If the cut removed the keyword, it overwrites the first characters, so every rare note still
    // contains it.
    if (withRareKeyword && !s.contains(rareKeyword()))
        s.replace(0, rareKeyword().size(), rareKeyword());
    return s;
}

QList<Category> DiaryGenerator::categories() const
{
    QList<Category> out;
    // Categories start ten years (3650 days) before endMs and are one hour apart; with 50
    // categories the last is 49 hours after the base.
    const int64_t base = m_options.endMs - 3650 * kDayMs;
    for (int i = 0; i < m_options.categories; ++i) {
        const int64_t t = base + int64_t(i) * 3600000;
        out.append(Category::from(t, QStringLiteral("分类 %1 category").arg(i + 1), QString(),
                                  QStringLiteral("第 %1 个分类").arg(i + 1), 0, 0xFFFFFF, i == 0 ? 1 : 0, 0, t, -1));
    }
    return out;
}

QList<Note> DiaryGenerator::notes() const
{
    QList<Note> out;
    out.reserve(m_options.notes);
    uint64_t state = m_options.seed;
    const QList<Category> cats = categories();
    const int64_t span = 3650 * kDayMs;
    const int64_t start = m_options.endMs - span;
    // Spreads the notes evenly over ten years and guards against zero notes. With 10,000 notes,
    // 315,360,000,000 / 10,000 = 31,536,000 ms per slot.
    const int64_t step = std::max<int64_t>(1, span / std::max(1, m_options.notes));
    for (int i = 0; i < m_options.notes; ++i) {
        // Strictly increasing times keep ids unique; every 97th note shares the time of the one before.
        int64_t time = start + int64_t(i) * step + (step > 2 ? int64_t(next(state) % uint64_t(step / 2)) : 0);
        // For i = 97, 194, … two consecutive notes share a time, to exercise ties. The jitter draw
        // above still happens, so later draws do not shift.
        if (i > 0 && i % 97 == 0)
            time = out.last().time;
        // The id is the last millisecond of the note's slot, so ids rise strictly with i even
        // where times tie. Jitter stays below step/2, so a note's time is always below its id.
        const int64_t id = start + int64_t(i) * step + step - 1;
        // The body is 500 to 3,000 code units long, since below(…, 2501) yields 0 to 2500.
        const int units = 500 + below(state, 2501);
        // Notes 37, 137, 237, … carry the rare keyword: one in a hundred.
        const bool rare = i % 100 == 37;
        // About one note in ten gets no category (-1); the rest pick a category uniformly. The
        // second draw happens only in that case.
        const int64_t categoryId = below(state, 10) == 0 ? -1 : cats[below(state, int(cats.size()))].id;
        const int moodIndex = below(state, int(kMoods.size()));
        const QString title = QString::fromUtf16(kChinese[size_t(below(state, 16))]).left(8) +
                              QLatin1String(kEnglish[size_t(below(state, 16))]);
        Note n = Note::from(id, title, markdown(state, units, m_options.pictures, rare), categoryId,
                            kWeathers[size_t(below(state, 6))], below(state, 3), QStringLiteral("杭州 Hangzhou"),
                            below(state, 100) < m_options.trashPercent ? 1 : 0, time,
                            QLatin1String(kMoods[size_t(moodIndex)]), QLatin1String(kLevels[size_t(below(state, 3))]));
        out.append(std::move(n));
    }
    return out;
}

void DiaryGenerator::writePictures(const QString &imageDir) const
{
    QDir().mkpath(imageDir);
    // A separate state, so writing pictures never consumes draws from the note sequence.
    uint64_t state = m_options.seed ^ 0xA5A5A5A5ull;
    for (int i = 0; i < m_options.pictures; ++i) {
        QImage img(96, 64, QImage::Format_RGB32);
        // The low 24 bits of a draw give one flat RGB colour for the whole 96×64 picture.
        img.fill(QColor::fromRgb(QRgb(next(state) & 0xFFFFFF)));
        img.save(QDir(imageDir).filePath(pictureName(i)), "PNG");
    }
}
