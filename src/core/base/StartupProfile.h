#pragma once

// Start-up marks for finding where the time before the first screen goes. With
// ORVALEN_STARTUP_PROFILE=1 every mark writes "startup <ms> <what>" to stderr, the milliseconds
// counted from the first mark (made at the top of main); otherwise a mark does nothing.
class StartupProfile final
{
public:
    static void mark(const char *what);
    static bool enabled();
};
