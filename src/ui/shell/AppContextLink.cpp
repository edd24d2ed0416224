/*
 * Keeps one process-wide AppContext pointer: link stores it (passing null unlinks it), and get
 * returns it or ends the process through qFatal when nothing is linked.
 */
#include "shell/AppContextLink.h"

#include <QtGlobal>

namespace {
AppContext *g_context = nullptr;
} // namespace

void AppContextLink::link(AppContext *context)
{
    g_context = context;
}

AppContext &AppContextLink::get()
{
    if (!g_context)
        qFatal("no application context is linked for the window");
    return *g_context;
}
