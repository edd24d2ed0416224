/*
 * Hands out one shared Emoji table and one Weather table, each built on first use.
 */
#include "util/AssetImages.h"

#include "util/Emoji.h"
#include "util/Weather.h"

const Emoji &AssetImages::emoji()
{
    static const Emoji table;
    return table;
}

const Weather &AssetImages::weather()
{
    static const Weather table;
    return table;
}
