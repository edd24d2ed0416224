#pragma once

#include "base/Errors.h"

// A file of an export or import that does not hold what its format says; the message names the
// file and line where one is known.
ORVALEN_DECLARE_ERROR(ExchangeFormatError, "文件格式不对")
// An import or export the user stopped.
ORVALEN_DECLARE_ERROR(ExchangeCancelledError, "已取消")
