#pragma once

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <limits>
#include <optional>

// Ordered JSON keeps key order, so map forms keep their record order; it also tells
// an integer from 1.0, which the reading rules refuse.
using Json = nlohmann::ordered_json;

namespace JsonRead {

// A required integer: present, not null, an integer without fraction, and within [min, max].
int64_t requiredInt(const Json &map, const char *key, int64_t min, int64_t max);
// An integer that may be missing or null, in which case the fallback is used; a present value
// must lie within [min, max].
int64_t optionalInt(const Json &map, const char *key, int64_t fallback, int64_t min, int64_t max);

// The same, for a field of type T: a value outside T's range is a type error, never narrowed.
template <typename T = int64_t> T requiredInt(const Json &map, const char *key)
{
    return static_cast<T>(
        requiredInt(map, key, int64_t(std::numeric_limits<T>::min()), int64_t(std::numeric_limits<T>::max())));
}
template <typename T = int64_t> T optionalInt(const Json &map, const char *key, T fallback)
{
    return static_cast<T>(optionalInt(map, key, int64_t(fallback), int64_t(std::numeric_limits<T>::min()),
                                      int64_t(std::numeric_limits<T>::max())));
}
// A required text: present, not null, and a string.
QString requiredText(const Json &map, const char *key);
QString optionalText(const Json &map, const char *key, const QString &fallback);

} // namespace JsonRead

namespace JsonWrite {

// Appends `text` as a JSON string, byte for byte as the JSON library's dump() writes it (UTF-8 kept,
// the usual short escapes, other control characters as lower-case \u00XX): texts written this way
// hash the same as those the library wrote.
void appendString(QByteArray &out, const QString &text);
void appendInt(QByteArray &out, int64_t value);

} // namespace JsonWrite

inline std::string toStd(const QString &s)
{
    return s.toStdString();
}
inline QString fromStd(const std::string &s)
{
    return QString::fromStdString(s);
}
