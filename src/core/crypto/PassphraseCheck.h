#pragma once

#include "crypto/ArchiveCipher.h"

#include <QByteArray>

#include <optional>

// What encryption "asked each time" keeps on this computer instead of the key: the salt and limits
// the key is derived with, and a short fixed text encrypted with that key, which tells a typed
// passphrase that gives the same key from one that does not. It opens no archive by itself.
struct PassphraseCheck
{
    QByteArray salt;
    quint64 opsLimit = 0;
    quint64 memLimit = 0;
    QByteArray sealed;

    // The check of a key just made from the passphrase (CipherKey::create).
    static PassphraseCheck of(const CipherKey &key);
    // The key `passphrase` gives, or nothing when it is not the passphrase of this check. Slow like
    // CipherKey::create (Argon2id): never on the UI thread.
    std::optional<CipherKey> keyFor(const Secret &passphrase) const;

    QByteArray toBytes() const;
    // Nothing for bytes that are not a check.
    static std::optional<PassphraseCheck> fromBytes(const QByteArray &bytes);
};
