/*
 * Decodes Base64, then XORs each UTF-16 code unit with the repeated key and with its own position.
 */
#include "service/EncryptUtil.h"

#include "base/Errors.h"

#include <QByteArray>

QString EncryptUtil::xorBase64Decode(const QString &text, const QString &key)
{
    return xorCode(decodeBase64(text), key);
}

QString EncryptUtil::decodeBase64(const QString &text)
{
    // With AbortOnBase64DecodingErrors the result tests false on any invalid input; characters
    // outside Latin-1 become '?' in toLatin1 and are rejected here.
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::Base64Encoding |
                                                                             QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw TypeError(QStringLiteral("not Base64 text"));
    return QString::fromUtf8(*decoded);
}

QString EncryptUtil::xorCode(const QString &text, const QString &key)
{
    if (key.isEmpty())
        throw TypeError(QStringLiteral("an empty key cannot unscramble a text"));
    // Example: at i = 0 with key "ab", 'x' (0x78) ^ 'a' (0x61) ^ 0 gives 0x19; applying the
    // function again to 0x19 gives 'x' back.
    QString result(text.size(), Qt::Uninitialized);
    const qsizetype k = key.size();
    for (qsizetype i = 0; i < text.size(); ++i)
        result[i] = QChar(char16_t(text.at(i).unicode() ^ key.at(i % k).unicode() ^ (i & 255)));
    return result;
}
