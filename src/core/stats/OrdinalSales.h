#pragma once

#include <QString>

#include <cstdint>

// One bar of the writing chart: a bucket's label, the characters written in it, and the bucket's dates
// written out in full for the text shown on hover ("2024年6月12日").
struct OrdinalSales
{
    QString label;
    int64_t count = 0;
    QString dates = {};

    bool operator==(const OrdinalSales &) const = default;
};
