#pragma once

#include <cstdint>

// What one sync moved: notes and categories sent up, local rows written from the server, and
// conflict copies made.
struct SyncReport
{
    int uploaded = 0;
    int downloaded = 0;
    int conflicts = 0;
    int64_t finishedAt = 0; // wall-clock milliseconds
};
