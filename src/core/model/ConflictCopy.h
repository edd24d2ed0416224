#pragma once

#include <QString>

// The note sync makes of the losing version in a conflict is titled "标题（冲突副本 · 设备名 · 日期）";
// the marker that title carries is how searches and lists find such copies.
namespace ConflictCopy {

inline QString marker()
{
    return QStringLiteral("（冲突副本 · ");
}

} // namespace ConflictCopy
