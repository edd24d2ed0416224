#pragma once

#include <QString>

// Keeps the WebDAV password out of the box files in plain text. The password is sealed with
// libsodium's secretbox (XSalsa20-Poly1305) under a random per-installation key kept in the key
// file (32 raw bytes, mode 0600, created on first use), and stored as the text
//   kMarker + base64(nonce || ciphertext).
// A stored text without the marker is a password written as plain text and is read as it is.
class PasswordProtector final
{
public:
    // The name of the key file in the box folder.
    static QString keyFileName() { return QStringLiteral("orvalen-password.key"); }
    static QString marker() { return QStringLiteral("orvalen-secretbox-v1:"); }

    explicit PasswordProtector(QString keyFilePath);
    Q_DISABLE_COPY_MOVE(PasswordProtector)

    QString keyFilePath() const { return m_keyPath; }

    // The sealed text; creates the key file when it is missing. Throws BoxError when the key
    // cannot be read or created.
    QString protect(const QString &password) const;
    // The password: a plain text comes back unchanged; a sealed text that cannot be opened (key file
    // lost or changed, damaged text) comes back empty and a line without the secret goes to the console.
    QString reveal(const QString &stored) const;
    static bool isProtected(const QString &stored) { return stored.startsWith(marker()); }

private:
    // The key, or an empty array when there is none (`create` false) — with `reason` set.
    QByteArray loadKey(bool create, QString *reason) const;
    QByteArray createKey(QString *reason) const;

    QString m_keyPath;
};
