/*
 * Each table is a function-local static, built on the first call and shared after that.
 */
#include "model/AssetImages.h"

#include "model/Emoji.h"
#include "model/Weather.h"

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
