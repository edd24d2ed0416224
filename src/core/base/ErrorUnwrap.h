#pragma once

#include <QString>
#include <QUnhandledException>

#include <exception>
#include <optional>

// A future's continuation hands on a failure wrapped in a QUnhandledException. When `e` is such a
// wrapper carrying a std::exception, answers `describe(inner)`; otherwise none.
template <typename Describe> std::optional<QString> describeWrapped(const std::exception &e, Describe &&describe)
{
    auto *wrapped = dynamic_cast<const QUnhandledException *>(&e);
    if (!wrapped || !wrapped->exception())
        return std::nullopt;
    try {
        std::rethrow_exception(wrapped->exception());
    } catch (const std::exception &inner) {
        return describe(inner);
    } catch (...) {
    }
    return std::nullopt;
}
