#include "base/DiaryLog.h"

// Only warnings and above by default, and no warning is ever written to this category.
Q_LOGGING_CATEGORY(lcDiary, "orvalen.diary", QtWarningMsg)
