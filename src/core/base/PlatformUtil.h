#pragma once

#include <QString>

class PlatformUtil final
{
public:
    // "Android", "IOS", "Fuchsia", "Linux", "MacOS", "Windows", or "" when none matches.
    static QString getPlatform();
};
