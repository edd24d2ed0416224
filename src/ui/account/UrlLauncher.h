#pragma once

#include <QUrl>

#include <functional>

// Opens an address in the system's browser. Tests put a handler in its place so that no
// browser starts.
class UrlLauncher final
{
public:
    // True when the address was handed over.
    static bool open(const QUrl &url);
    // Test seam: every later open() goes to `handler` instead (an empty function restores the browser).
    static void setHandler(std::function<bool(const QUrl &)> handler);
};
