/*
 * Builds the answer envelope from one HTTP reply, and renders it as a payload, as text or as a log
 * line.
 */
#include "service/NetWorkResp.h"

#include "base/Errors.h"

NetWorkResp NetWorkResp::fromAnswer(Method method, int httpStatus, const QString &reason, const QByteArray &body)
{
    NetWorkResp resp;
    // A GET keeps the HTTP status in stateCode and leaves code at 0 until the body supplies
    // "status"; a POST keeps it in code.
    if (method == Method::Get)
        resp.stateCode = httpStatus;
    else
        resp.code = httpStatus;

    // Parsing does not throw; invalid JSON, and JSON that is only a scalar, are both stored as the
    // raw text.
    Json parsed = Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (!parsed.is_discarded() && (parsed.is_object() || parsed.is_array()))
        resp.data = std::move(parsed);
    else
        resp.data = body.toStdString();

    // Example: a GET with HTTP 200 and body {"status":200} ends with code 200 and stateCode 200; a
    // body of {"status":"ok"} throws.
    if (httpStatus == 200 && resp.data.is_object()) {
        const auto status = resp.data.find("status");
        if (status == resp.data.end() || !status->is_number_integer())
            throw TypeError(QStringLiteral("the answer's \"status\" is not an integer"));
        const int64_t value = status->get<int64_t>();
        // Keeps the cast to int from overflowing.
        if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
            throw TypeError(QStringLiteral("the answer's \"status\" is out of range"));
        resp.code = int(value);
    }
    if (!reason.isEmpty())
        resp.msg = reason;
    return resp;
}

// Returns null when the body is not an object or has no "data".
Json NetWorkResp::payload() const
{
    if (!data.is_object())
        return Json();
    const auto it = data.find("data");
    return it == data.end() ? Json() : *it;
}

QString NetWorkResp::dataText() const
{
    // A null body prints as "null".
    return data.is_string() ? fromStd(data.get<std::string>()) : fromStd(data.dump());
}

QString NetWorkResp::toString() const
{
    return QStringLiteral("NetWorkResp{code: %1, stateCode: %2, msg: %3, data: %4}")
        .arg(QString::number(code), QString::number(stateCode), msg, dataText());
}
