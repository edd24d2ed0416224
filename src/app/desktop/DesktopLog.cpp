/*
 * Defines the window's logging category, with messages below warning level off by default.
 */
#include "desktop/DesktopLog.h"

Q_LOGGING_CATEGORY(lcDesktop, "orvalen.window", QtWarningMsg)
