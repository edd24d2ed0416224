/*
 * Routes open() through a replaceable process-wide handler, falling back to QDesktopServices when
 * none is set.
 */
#include "account/UrlLauncher.h"

#include <QDesktopServices>

namespace {
std::function<bool(const QUrl &)> g_handler;
} // namespace

bool UrlLauncher::open(const QUrl &url)
{
    if (g_handler)
        return g_handler(url);
    return QDesktopServices::openUrl(url);
}

void UrlLauncher::setHandler(std::function<bool(const QUrl &)> handler)
{
    g_handler = std::move(handler);
}
