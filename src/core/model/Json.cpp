/*
 * Reads typed values out of JSON maps and throws TypeError on anything that does not fit. present
 * checks the map, the key and null. asInt and asText then check the value's kind and range.
 * Required readers pass both steps; optional readers return the fallback for a missing key or
 * null. appendString writes a JSON string in two passes over the UTF-8 bytes: first measuring the
 * escapes, then writing into room sized once.
 */
#include "model/Json.h"

#include "base/Errors.h"

namespace {

const Json &present(const Json &map, const char *key)
{
    if (!map.is_object())
        throw TypeError(QStringLiteral("expected a map, got %1").arg(QString::fromUtf8(map.type_name())));
    auto it = map.find(key);
    if (it == map.end())
        throw TypeError(QStringLiteral("missing key \"%1\"").arg(QString::fromUtf8(key)));
    if (it->is_null())
        throw TypeError(QStringLiteral("null is not allowed for \"%1\"").arg(QString::fromUtf8(key)));
    return *it;
}

int64_t asInt(const Json &v, const char *key, int64_t min, int64_t max)
{
    if (!v.is_number_integer())
        throw TypeError(QStringLiteral("\"%1\" must be an integer, got %2")
                            .arg(QString::fromUtf8(key), QString::fromUtf8(v.type_name())));
    // Unsigned JSON numbers above the signed range would wrap when read as int64_t.
    const bool inRange = v.is_number_unsigned() ? v.get<uint64_t>() <= uint64_t(max)
                                                : v.get<int64_t>() >= min && v.get<int64_t>() <= max;
    // For an int field, an unsigned 3000000000 is above the maximum and throws instead of
    // wrapping.
    if (!inRange)
        throw TypeError(QStringLiteral("\"%1\" is out of range: %2 (allowed %3 to %4)")
                            .arg(QString::fromUtf8(key), QString::fromStdString(v.dump()))
                            .arg(min)
                            .arg(max));
    // The value was checked against [min, max], so reading it as int64_t cannot overflow.
    return v.get<int64_t>();
}

QString asText(const Json &v, const char *key)
{
    if (!v.is_string())
        throw TypeError(QStringLiteral("\"%1\" must be a text, got %2")
                            .arg(QString::fromUtf8(key), QString::fromUtf8(v.type_name())));
    return QString::fromStdString(v.get_ref<const std::string &>());
}

} // namespace

namespace JsonRead {

int64_t requiredInt(const Json &map, const char *key, int64_t min, int64_t max)
{
    return asInt(present(map, key), key, min, max);
}

QString requiredText(const Json &map, const char *key)
{
    return asText(present(map, key), key);
}

int64_t optionalInt(const Json &map, const char *key, int64_t fallback, int64_t min, int64_t max)
{
    if (!map.is_object())
        throw TypeError(QStringLiteral("expected a map"));
    auto it = map.find(key);
    // Unlike the required readers, null counts the same as a missing key.
    if (it == map.end() || it->is_null())
        return fallback;
    return asInt(*it, key, min, max);
}

QString optionalText(const Json &map, const char *key, const QString &fallback)
{
    if (!map.is_object())
        throw TypeError(QStringLiteral("expected a map"));
    auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return fallback;
    return asText(*it, key);
}

} // namespace JsonRead

void JsonWrite::appendString(QByteArray &out, const QString &text)
{
    static constexpr char hex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    // Written through a pointer into room made once, to the byte: a long text with many line breaks
    // costs no call per escape, and what is kept holds no spare room.
    qsizetype extra = 0;
    for (const char byte : utf8) {
        const auto c = static_cast<unsigned char>(byte);
        if (c < 0x20 || c == '"' || c == '\\')
            extra += c == '"' || c == '\\' || c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t' ? 1 : 5;
    }
    const qsizetype start = out.size();
    // The 2 is for the quotes. For "a\nb", that is 3 bytes, 1 extra and 2 quotes: six bytes,
    // "a\nb" in quotes.
    out.resize(start + utf8.size() + extra + 2);
    char *w = out.data() + start;
    *w++ = '"';
    for (const char byte : utf8) {
        const auto c = static_cast<unsigned char>(byte);
        // Bytes of 0x80 and above, the parts of multi-byte UTF-8, pass through unchanged.
        if (c >= 0x20 && c != '"' && c != '\\') {
            *w++ = byte;
            continue;
        }
        *w++ = '\\';
        switch (c) {
        case '"':
            *w++ = '"';
            break;
        case '\\':
            *w++ = '\\';
            break;
        case '\b':
            *w++ = 'b';
            break;
        case '\f':
            *w++ = 'f';
            break;
        case '\n':
            *w++ = 'n';
            break;
        case '\r':
            *w++ = 'r';
            break;
        case '\t':
            *w++ = 't';
            break;
        default:
            *w++ = 'u';
            *w++ = '0';
            *w++ = '0';
            *w++ = hex[c >> 4];
            *w++ = hex[c & 0xF];
        }
    }
    *w++ = '"';
}

void JsonWrite::appendInt(QByteArray &out, int64_t value)
{
    out += QByteArray::number(value);
}
