#pragma once

#include <nlohmann/json.hpp>

#include <QString>

#include <cstdint>
#include <optional>

// Ordered JSON keeps key order, so map forms keep their record order; it also tells
// an integer from 1.0, which the reading rules refuse.
using Json = nlohmann::ordered_json;

namespace JsonRead {

// A required integer: present, not null, and an integer without fraction.
int64_t requiredInt(const Json &map, const char *key);
// A required text: present, not null, and a string.
QString requiredText(const Json &map, const char *key);
// An integer that may be missing or null, in which case the fallback is used.
int64_t optionalInt(const Json &map, const char *key, int64_t fallback);
QString optionalText(const Json &map, const char *key, const QString &fallback);

} // namespace JsonRead

inline std::string toStd(const QString &s) { return s.toStdString(); }
inline QString fromStd(const std::string &s) { return QString::fromStdString(s); }
