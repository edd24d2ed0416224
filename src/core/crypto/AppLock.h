#pragma once

#include "base/Secret.h"

#include <QString>

// The app lock's password ("应用锁"): only a salted Argon2id hash of it is stored (libsodium's
// crypto_pwhash_str, which carries its own salt and limits). Hashing and checking take a few hundred
// milliseconds on purpose: never on the UI thread.
class AppLock final
{
public:
    // The stored form of `password`. Throws OrvalenError when the memory for it cannot be had.
    static QString hashOf(const Secret &password);
    // Whether `password` is the one `hash` was made of; false for an empty or damaged hash.
    static bool matches(const QString &hash, const Secret &password);
};
