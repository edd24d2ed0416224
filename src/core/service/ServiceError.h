#pragma once

#include "base/Errors.h"

// A request to the maker's service that failed: no connection, no answer in time, or an HTTP
// status outside 200 to 299.
ORVALEN_DECLARE_ERROR(NetworkError, "网络出错")
// A setting the request needs is empty; the message names it.
ORVALEN_DECLARE_ERROR(ServiceNotConfiguredError, "没有配置服务地址")
