#include "model/Emoji.h"

namespace {
const QString unknownMood = QStringLiteral("MOOD_UNKNOWN");
const QString fallbackIcon = QStringLiteral("assets/images/ic_emoji_happy_low.svg");
} // namespace

Emoji::Emoji()
{
    static const char *const moods[] = {"happy", "angry", "gloomy", "sad"};
    static const char *const levels[] = {"high", "mid", "low"};
    for (const char *mood : moods) {
        for (const char *level : levels) {
            m_list.append(
                {QStringLiteral("assets/images/ic_emoji_%1_%2.svg").arg(QLatin1String(mood), QLatin1String(level)),
                 QStringLiteral("MOOD_") + QString::fromLatin1(mood).toUpper(), QString::fromLatin1(level).toUpper()});
        }
    }
    m_list.append({fallbackIcon, unknownMood, QStringLiteral("LOW")});
}

QString Emoji::getEmojiByMood(const QString &mood, const QString &level) const
{
    EmojiInfo result{fallbackIcon, unknownMood, QStringLiteral("LOW")};
    for (const EmojiInfo &e : m_list) {
        if (e.code == mood && e.level == level)
            result = e;
    }
    if (result.code == unknownMood) {
        for (const EmojiInfo &e : m_list) {
            if (e.code == mood)
                result = e;
        }
    }
    return result.icon;
}
