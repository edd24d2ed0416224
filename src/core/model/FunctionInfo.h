#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// A generic pair: a label and a value that may be absent.
template <typename K, typename V> struct FunctionInfo
{
    K key;
    std::optional<V> value;

    QString toString() const
    {
        const QString v = value ? QVariant::fromValue(*value).toString() : QStringLiteral("null");
        return QStringLiteral("FunctionInfo{key: %1, value: %2}").arg(QVariant::fromValue(key).toString(), v);
    }
    bool operator==(const FunctionInfo &) const = default;
};

// A row of the mood and weather tables: an icon path, a code, a level and the name the pickers show
// (empty for the rows that stand for "not set").
template <typename C, typename L> struct FunctionInfo2
{
    QString icon;
    C code;
    L level;
    QString name = {};
};

// A person on the about page.
struct FunctionInfo3
{
    QString icon;
    QString role;
    QString avatar;
    QString name;
};
