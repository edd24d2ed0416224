#pragma once

#include "model/Json.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>

#include <atomic>
#include <cstdint>

// What the readers of other diaries' files share.
namespace ImportSupport {

// Throws ExchangeCancelledError once `cancel` is set.
void checkCancel(const std::atomic_bool *cancel);
// `bytes` read as UTF-8; a byte that is no UTF-8 becomes U+FFFD, never a failure.
QString decodeText(const QByteArray &bytes);
// The whole file at `path`. Throws ExchangeFormatError naming `label` when it cannot be read or holds
// more than `maxBytes`.
QByteArray readFile(const QString &path, const QString &label, qint64 maxBytes);
// A JSON document whose strings may hold bytes that are no UTF-8 (read as U+FFFD). Throws
// ExchangeFormatError naming `label` and the line where the JSON breaks; the message never quotes
// the file's text.
Json parseJson(const QByteArray &bytes, const QString &label);
// The kind of a JSON value in words, for messages ("文字", "数字" …).
QString kindOf(const Json &value);

// The title an entry without one gets from its text: the first line that holds words, without the
// marks of a Markdown heading and without pictures, cut to a card's length. The text itself stays
// as it is.
QString titleFromText(const QString &markdown);
// A day without a time of its own stands at its local noon: the date stays the same in every time
// zone within twelve hours of the one it was written in.
int64_t localNoon(QDate day);

} // namespace ImportSupport

// The keys that recognise entries imported before: the format's name, then a hash of what
// identifies the entry in its source. A second entry with the same bytes in the same source gets its
// position among them after the hash, so that two identical entries stay two.
class SourceKeys final
{
public:
    explicit SourceKeys(QByteArray format) : m_format(std::move(format)) {}

    QByteArray next(const QByteArray &identity);

private:
    QByteArray m_format;
    QHash<QByteArray, int> m_seen;
};
