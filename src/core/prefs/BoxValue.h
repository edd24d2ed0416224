#pragma once

#include "base/Errors.h"

#include <QString>

#include <any>
#include <cstdint>
#include <typeindex>
#include <typeinfo>
#include <variant>

// One value of a box: null, an integer, a floating-point number, a boolean, a text, or a record
// of a registered type (held as the very object that was put, so in-memory-only fields such as
// WebDavInfo::lastLoginTime survive a read-back in the same run).
class BoxValue final
{
public:
    enum class Kind { Null, Integer, Double, Bool, Text, Record };

    BoxValue() = default; // null

    static BoxValue null() { return BoxValue(); }
    static BoxValue integer(int64_t v) { return BoxValue(Data(std::in_place_index<1>, v)); }
    static BoxValue number(double v) { return BoxValue(Data(std::in_place_index<2>, v)); }
    static BoxValue boolean(bool v) { return BoxValue(Data(std::in_place_index<3>, v)); }
    static BoxValue text(const QString &v) { return BoxValue(Data(std::in_place_index<4>, v)); }
    template <class T> static BoxValue record(T v)
    {
        return BoxValue(Data(std::in_place_index<5>, std::any(std::move(v))));
    }

    // A record held as std::any (what adapters hand back when reading).
    static BoxValue recordFromAny(std::any v) { return BoxValue(Data(std::in_place_index<5>, std::move(v))); }

    Kind kind() const { return static_cast<Kind>(m_data.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    // "null", "an integer", …, or "a record of type X" — for error messages.
    QString describe() const;

    // Each throws TypeError when the value is of another kind.
    int64_t toInt() const;
    double toDouble() const;
    bool toBool() const;
    QString toText() const;
    template <class T> T toRecord() const
    {
        if (const T *r = recordIf<T>())
            return *r;
        throw TypeError(QStringLiteral("expected a record of type %1, got %2").arg(typeName(typeid(T)), describe()));
    }
    template <class T> const T *recordIf() const
    {
        const std::any *a = std::get_if<5>(&m_data);
        return a ? std::any_cast<T>(a) : nullptr;
    }
    // The record object, or nullptr when the value is not a record.
    const std::any *recordAny() const { return std::get_if<5>(&m_data); }

    // The readable name of a C++ type ("UserInfo").
    static QString typeName(std::type_index type);

private:
    using Data = std::variant<std::monostate, int64_t, double, bool, QString, std::any>;
    explicit BoxValue(Data d) : m_data(std::move(d)) {}
    [[noreturn]] void wrongKind(const char *expected) const;

    Data m_data;
};
