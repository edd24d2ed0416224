#pragma once

#include <QString>

// Unscrambles the WebDAV password that the service sends: Base64 over a XOR with the account name.
class EncryptUtil final
{
public:
    // xorCode of decodeBase64(text).
    static QString xorBase64Decode(const QString &text, const QString &key);
    // Standard padded Base64 to bytes, read as UTF-8. Throws TypeError on text that is not Base64.
    static QString decodeBase64(const QString &text);
    // Code unit i becomes text[i] ^ key[i % key length] ^ (i & 255); its own inverse for the
    // same key. Throws TypeError on an empty key.
    static QString xorCode(const QString &text, const QString &key);
};
