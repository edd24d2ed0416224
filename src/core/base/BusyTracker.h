#pragma once

#include <atomic>

// Counts background work still under way (picture loads, network requests), so that a
// screenshot or a test can wait until what the window shows has arrived.
class BusyTracker final
{
public:
    static void begin() { counter().fetch_add(1); }
    static void end() { counter().fetch_sub(1); }
    static int pending() { return counter().load(); }

    // Holds one unit of work for its lifetime.
    struct Scope
    {
        Scope() { begin(); }
        ~Scope() { end(); }
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;
    };

private:
    static std::atomic<int> &counter()
    {
        static std::atomic<int> n{0};
        return n;
    }
};
