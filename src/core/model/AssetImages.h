#pragma once

class Emoji;
class Weather;

// The two icon tables of the application, each built at first use and kept for the whole run.
class AssetImages final
{
public:
    static const Emoji &emoji();
    static const Weather &weather();
};
