#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// Answers a server's authentication challenge for one account: Basic, or Digest with qop=auth and
// MD5. Learns the scheme from the first 401 and then sends credentials with every request.
class WebDavAuth final
{
public:
    enum class Scheme { None, Basic, Digest };

    WebDavAuth(QString username, QString password);

    // Takes the "www-authenticate" value of a 401. Returns false when it names neither Digest nor
    // Basic (or a Digest variant other than MD5 with qop=auth), so the request cannot be answered.
    bool takeChallenge(const QByteArray &header);
    // Whether the last Digest challenge said the nonce was stale (a retry with it may succeed).
    bool isStale() const { return m_stale; }

    Scheme scheme() const { return m_scheme; }
    // The "authorization" value for `method` on `uri` (the request target: encoded path and query),
    // or an empty value before a challenge was taken.
    QByteArray authorization(const QByteArray &method, const QByteArray &uri);

    // The parameters of a challenge ("realm", "nonce", …), keys in lower case, for the scheme named
    // first by `schemeName` ("digest", "basic") in `header`; empty when it is not there.
    static QHash<QByteArray, QByteArray> parseChallenge(const QByteArray &header, const QByteArray &schemeName);
    // The Digest response of RFC 2617 for qop=auth and MD5.
    static QByteArray digestResponse(const QByteArray &ha1, const QByteArray &nonce, const QByteArray &nc,
                                     const QByteArray &cnonce, const QByteArray &method, const QByteArray &uri);

private:
    QString m_username;
    QString m_password;
    Scheme m_scheme = Scheme::None;
    QHash<QByteArray, QByteArray> m_params;
    unsigned m_nonceCount = 0;
    bool m_stale = false;
};
