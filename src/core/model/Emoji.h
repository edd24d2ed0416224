#pragma once

#include "model/FunctionInfo.h"

#include <QList>
#include <QString>

using EmojiInfo = FunctionInfo2<QString, QString>;

// The mood table: a mood code and level (as stored in a note) and the icon that shows them.
class Emoji final
{
public:
    Emoji();
    Q_DISABLE_COPY_MOVE(Emoji)

    // Every mood, happy to sad, high to low, then the unknown mood.
    const QList<EmojiInfo> &getEmojiList() const { return m_list; }
    // The icon of (mood, level); a known mood with an unknown level gets that mood's last
    // entry (its "LOW" face), anything else the happy-low face.
    QString getEmojiByMood(const QString &mood, const QString &level) const;

private:
    QList<EmojiInfo> m_list;
};
