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
    if (!inRange)
        throw TypeError(QStringLiteral("\"%1\" is out of range: %2 (allowed %3 to %4)")
                            .arg(QString::fromUtf8(key), QString::fromStdString(v.dump()))
                            .arg(min)
                            .arg(max));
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
