#pragma once

#include "prefs/BoxKey.h"
#include "prefs/BoxValue.h"

#include <optional>

// One frame of a box file as read: its key, its value (none for a deletion) and where it lies.
struct BoxFrame
{
    BoxKey key;
    std::optional<BoxValue> value;
    qint64 offset = 0;
    qint64 length = 0;

    bool isDeletion() const { return !value.has_value(); }
};
