/*
 * Builds the mood table from four moods times three levels, plus a fallback row. getEmojiByMood
 * searches it.
 */
#include "model/Emoji.h"

namespace {
const QString unknownMood = QStringLiteral("MOOD_UNKNOWN");
const QString fallbackIcon = QStringLiteral("assets/images/ic_emoji_happy_low.svg");
} // namespace

Emoji::Emoji()
{
    static const char *const moods[] = {"happy", "angry", "gloomy", "sad"};
    static const char *const levels[] = {"high", "mid", "low"};
    // By mood, then level (high, middle, low).
    static const char16_t *const names[4][3] = {
        {u"狂喜", u"开心", u"愉快"},
        {u"暴怒", u"生气", u"不满"},
        {u"很郁闷", u"郁闷", u"有点闷"},
        {u"大哭", u"难过", u"失落"},
    };
    for (int m = 0; m < 4; ++m) {
        for (int l = 0; l < 3; ++l) {
            const QLatin1String mood(moods[m]);
            const QLatin1String level(levels[l]);
            // For "angry" and "mid", this gives icon "assets/images/ic_emoji_angry_mid.svg", code
            // "MOOD_ANGRY" and level "MID".
            m_list.append({QStringLiteral("assets/images/ic_emoji_%1_%2.svg").arg(mood, level),
                           QStringLiteral("MOOD_") + QString(mood).toUpper(), QString(level).toUpper(),
                           QString::fromUtf16(names[m][l])});
        }
    }
    m_list.append({fallbackIcon, unknownMood, QStringLiteral("LOW")});
}

QString Emoji::getEmojiByMood(const QString &mood, const QString &level) const
{
    EmojiInfo result{fallbackIcon, unknownMood, QStringLiteral("LOW")};
    for (const EmojiInfo &e : m_list) {
        // With no break, the last matching row wins.
        if (e.code == mood && e.level == level)
            result = e;
    }
    // Without an exact match, the last row with that code is used; for the four moods, that is the
    // "LOW" row, since levels run high, mid, low.
    if (result.code == unknownMood) {
        for (const EmojiInfo &e : m_list) {
            if (e.code == mood)
                result = e;
        }
    }
    return result.icon;
}
