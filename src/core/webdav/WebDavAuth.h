#pragma once

#include "base/Secret.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <atomic>
#include <memory>

// Answers a server's authentication challenge for one account: Basic, or Digest with qop=auth and
// MD5. Learns the scheme from the first 401 and then sends credentials with every request.
// Once a scheme has succeeded with the server, a challenge for a weaker one is refused (a forged
// 401 cannot turn Digest into Basic), and Basic over plain http is refused unless the account
// was set up so.
class WebDavAuth final
{
public:
    enum class Scheme { None, Basic, Digest };
    // Why the last challenge was not taken.
    enum class Refusal {
        None,        // no usable challenge at all (a 401 without one)
        Unsupported, // a scheme or Digest variant this client does not speak
        Downgrade,   // weaker than the scheme that already succeeded
        PlainBasic,  // Basic over plain http for an account not set up so
    };

    // What one account allows, shared by the clients of the account.
    struct Policy
    {
        // The strongest scheme that has succeeded with the server (a Scheme value).
        std::shared_ptr<std::atomic<int>> strongest = std::make_shared<std::atomic<int>>(int(Scheme::None));
        // Whether Basic may go over plain http.
        bool basicOverHttp = true;
    };

    WebDavAuth(QString username, const QString &password);
    WebDavAuth(QString username, const QString &password, Policy policy, bool plainHttp);

    // Takes the "www-authenticate" value of a 401. Returns false when it names neither Digest nor
    // Basic (or a Digest variant other than MD5 with qop=auth), or a scheme the policy refuses, so
    // the request cannot be answered; refusal() then says why.
    bool takeChallenge(const QByteArray &header);
    Refusal refusal() const { return m_refusal; }
    // The server accepted a request that carried credentials of scheme().
    void confirm();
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
    Secret m_password;
    Policy m_policy;
    bool m_plainHttp;
    Scheme m_scheme = Scheme::None;
    Refusal m_refusal = Refusal::None;
    QHash<QByteArray, QByteArray> m_params;
    unsigned m_nonceCount = 0;
    bool m_stale = false;
};
