/*
 * Gives box values back as C++ types: each to-method checks the variant alternative and, on a
 * mismatch, wrongKind throws TypeError whose message joins the expected kind with describe(),
 * which for records names the held type through typeName.
 */
#include "prefs/BoxValue.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

QString BoxValue::typeName(std::type_index type)
{
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer that is owned here and freed with std::free; when
    // demangling fails, the mangled name from type_info is shown instead.
    std::unique_ptr<char, void (*)(void *)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                 std::free);
    return status == 0 && name ? QString::fromUtf8(name.get()) : QString::fromUtf8(type.name());
}

QString BoxValue::describe() const
{
    switch (kind()) {
    case Kind::Null:
        return QStringLiteral("null");
    case Kind::Integer:
        return QStringLiteral("an integer");
    case Kind::Double:
        return QStringLiteral("a floating-point number");
    case Kind::Bool:
        return QStringLiteral("a boolean");
    case Kind::Text:
        return QStringLiteral("a text");
    case Kind::Record:
        return QStringLiteral("a record of type %1").arg(typeName(recordAny()->type()));
    }
    return QString();
}

void BoxValue::wrongKind(const char *expected) const
{
    throw TypeError(QStringLiteral("expected %1, got %2").arg(QLatin1String(expected), describe()));
}

int64_t BoxValue::toInt() const
{
    // Alternative indices follow the order of Kind, so index 1 is the integer; wrongKind never
    // returns, so no return follows it.
    if (const auto *v = std::get_if<1>(&m_data))
        return *v;
    wrongKind("an integer");
}

double BoxValue::toDouble() const
{
    if (const auto *v = std::get_if<2>(&m_data))
        return *v;
    wrongKind("a floating-point number");
}

bool BoxValue::toBool() const
{
    if (const auto *v = std::get_if<3>(&m_data))
        return *v;
    wrongKind("a boolean");
}

QString BoxValue::toText() const
{
    if (const auto *v = std::get_if<4>(&m_data))
        return *v;
    wrongKind("a text");
}
