/*
 * Answers HTTP authentication challenges for WebDAV requests. takeChallenge reads a 401's header
 * through parseChallenge, preferring Digest over Basic and checking the account policy, then
 * stores the scheme and its parameters. authorization turns them into a header for each request
 * and raises the Digest nonce count. confirm raises the account-wide strongest scheme that later
 * challenges are checked against. authorization yields nothing until a challenge has been taken.
 */
#include "webdav/WebDavAuth.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace {

QByteArray md5Hex(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
}

// The backslash is escaped first, so the backslashes added before quotes are not doubled: a"b
// becomes "a\"b".
QByteArray quoted(const QByteArray &value)
{
    QByteArray out = value;
    out.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + out + '"';
}

bool isTokenChar(char c)
{
    // Separators end a token: space, control characters, comma, '=', double quote and DEL.
    return c > ' ' && c != ',' && c != '=' && c != '"' && c != 127;
}

} // namespace

WebDavAuth::WebDavAuth(QString username, const QString &password) : WebDavAuth(std::move(username), password, {}, false)
{
}

WebDavAuth::WebDavAuth(QString username, const QString &password, Policy policy, bool plainHttp)
    : m_username(std::move(username)), m_password(password), m_policy(std::move(policy)), m_plainHttp(plainHttp)
{
}

void WebDavAuth::confirm()
{
    // The loop only ever raises the shared value. If another client stored a higher scheme
    // meanwhile, the failed exchange reloads `seen` and the condition stops the loop.
    // compare_exchange_weak may fail spuriously, which is why it runs in a loop.
    int seen = m_policy.strongest->load();
    while (int(m_scheme) > seen && !m_policy.strongest->compare_exchange_weak(seen, int(m_scheme))) {
    }
}

QHash<QByteArray, QByteArray> WebDavAuth::parseChallenge(const QByteArray &header, const QByteArray &schemeName)
{
    // A header may hold several challenges: "Digest realm=\"a\", nonce=\"b\", Basic realm=\"c\"".
    // Walk it token by token: a token followed by '=' is a parameter of the current challenge, any
    // other token starts a new challenge.
    QHash<QByteArray, QByteArray> params;
    // inWanted holds while the tokens belong to the wanted scheme. found stays set once that
    // scheme was seen, so any later scheme token ends the walk.
    bool inWanted = false;
    bool found = false;
    int i = 0;
    const int n = header.size();
    while (i < n) {
        while (i < n && (header[i] == ' ' || header[i] == ',' || header[i] == '\t' || header[i] == '\n'))
            ++i;
        const int start = i;
        while (i < n && isTokenChar(header[i]))
            ++i;
        const QByteArray token = header.mid(start, i - start);
        // An empty token means i stands on a non-token byte that is not a separator, such as a
        // stray '=' or quote; it is skipped so the walk always advances.
        if (token.isEmpty()) {
            ++i;
            continue;
        }
        int j = i;
        while (j < n && header[j] == ' ')
            ++j;
        // For `nonce = "x"`, j skips the spaces to '=', i moves past it and its spaces, and the
        // value is read quoted or bare.
        if (j < n && header[j] == '=') {
            i = j + 1;
            while (i < n && header[i] == ' ')
                ++i;
            QByteArray value;
            if (i < n && header[i] == '"') {
                ++i;
                while (i < n && header[i] != '"') {
                    // A backslash takes the next byte literally, so \" inside a value keeps the
                    // quote. An unclosed quote stops at the end of the header.
                    if (header[i] == '\\' && i + 1 < n)
                        ++i;
                    value += header[i++];
                }
                ++i; // closing quote
            } else {
                const int vs = i;
                while (i < n && header[i] != ',' && header[i] != ' ')
                    ++i;
                value = header.mid(vs, i - vs);
            }
            if (inWanted)
                params.insert(token.toLower(), value);
        } else {
            if (found && inWanted)
                break; // the wanted challenge has ended
            // The comparison is exact, so schemeName must be given in lower case.
            inWanted = token.toLower() == schemeName;
            found = found || inWanted;
        }
    }
    // The empty-key marker makes a bare "Basic" with no realm still count as present to
    // takeChallenge.
    if (found && params.isEmpty())
        params.insert(QByteArray(), QByteArray()); // the scheme without parameters
    return params;
}

QByteArray WebDavAuth::digestResponse(const QByteArray &ha1, const QByteArray &nonce, const QByteArray &nc,
                                      const QByteArray &cnonce, const QByteArray &method, const QByteArray &uri)
{
    // HA2 = MD5(method:uri), then response = MD5(HA1:nonce:nc:cnonce:auth:HA2), all in lower-case
    // hex.
    const QByteArray ha2 = md5Hex(method + ':' + uri);
    return md5Hex(ha1 + ':' + nonce + ':' + nc + ':' + cnonce + ":auth:" + ha2);
}

bool WebDavAuth::takeChallenge(const QByteArray &header)
{
    // The refusal is reset so that refusal() describes this challenge only.
    m_refusal = Refusal::None;
    const auto digest = parseChallenge(header, "digest");
    if (!digest.isEmpty()) {
        // A missing algorithm means MD5. A qop list such as "auth-int, auth" is accepted because
        // one item is "auth".
        const QByteArray algorithm = digest.value("algorithm", "MD5").toUpper();
        const QList<QByteArray> qops = digest.value("qop").split(',');
        bool hasAuth = false;
        for (const QByteArray &q : qops)
            hasAuth = hasAuth || q.trimmed().toLower() == "auth";
        if (algorithm != "MD5" || !hasAuth || !digest.contains("nonce")) {
            m_refusal = Refusal::Unsupported;
            return false;
        }
        // A stale flag counts only when Digest was already in use, so a first challenge marked
        // stale does not read as a retryable stale nonce. A new nonce restarts the count.
        m_stale = m_scheme == Scheme::Digest && digest.value("stale").toLower() == "true";
        m_scheme = Scheme::Digest;
        m_params = digest;
        m_nonceCount = 0;
        return true;
    }
    // Digest is tried first, so a header offering both schemes is answered with Digest.
    if (!parseChallenge(header, "basic").isEmpty()) {
        // A strongest value above Basic means Digest has succeeded for this account, so Basic is
        // taken as a downgrade.
        if (m_policy.strongest->load() > int(Scheme::Basic)) {
            m_refusal = Refusal::Downgrade;
            return false;
        }
        if (m_plainHttp && !m_policy.basicOverHttp) {
            m_refusal = Refusal::PlainBasic;
            return false;
        }
        m_scheme = Scheme::Basic;
        m_stale = false;
        return true;
    }
    // An empty or blank header leaves Refusal::None: there was no challenge at all.
    if (!header.trimmed().isEmpty())
        m_refusal = Refusal::Unsupported;
    return false;
}

QByteArray WebDavAuth::authorization(const QByteArray &method, const QByteArray &uri)
{
    const QByteArray user = m_username.toUtf8();
    if (m_scheme == Scheme::Basic) {
        QByteArray plain = user + ':' + m_password.bytes();
        const QByteArray value = "Basic " + plain.toBase64();
        // The joined password line is wiped; the returned base64 value still carries it.
        Secret::wipe(plain);
        return value;
    }
    if (m_scheme != Scheme::Digest)
        return QByteArray();
    const QByteArray realm = m_params.value("realm");
    const QByteArray nonce = m_params.value("nonce");
    // The count is pre-incremented and written as 8 hex digits: the first request with a nonce
    // sends 00000001, the 255th sends 000000ff.
    const QByteArray nc = QByteArray::number(++m_nonceCount, 16).rightJustified(8, '0');
    // A fresh random client nonce is made for every request.
    const QByteArray cnonce = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    QByteArray secretLine = user + ':' + realm + ':' + m_password.bytes();
    const QByteArray ha1 = md5Hex(secretLine);
    Secret::wipe(secretLine);
    QByteArray header = "Digest username=" + quoted(user) + ", realm=" + quoted(realm) + ", nonce=" + quoted(nonce) +
                        ", uri=" + quoted(uri) +
                        ", algorithm=MD5, response=" + quoted(digestResponse(ha1, nonce, nc, cnonce, method, uri)) +
                        ", qop=auth, nc=" + nc + ", cnonce=" + quoted(cnonce);
    // opaque is echoed only when the server sent one.
    if (m_params.contains("opaque"))
        header += ", opaque=" + quoted(m_params.value("opaque"));
    return header;
}
