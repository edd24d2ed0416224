#pragma once

#include <QString>

#include <cstdint>

// One bar of the writing chart: a bucket's label and the characters written in it.
struct OrdinalSales
{
    QString label;
    int64_t count = 0;

    bool operator==(const OrdinalSales &) const = default;
};
