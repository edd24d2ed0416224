#pragma once

// Marks for finding where the time of a restore goes. With ORVALEN_RESTORE_PROFILE=1 every mark
// writes "restore <ms> <what>" to stderr, the milliseconds counted from the last start(); otherwise
// a mark does nothing.
class RestoreProfile final
{
public:
    static void start();
    static void mark(const char *what);
    static bool enabled();
};
