#pragma once

#include "model/Json.h"

#include <QByteArray>
#include <QString>

// The envelope of one answer of the maker's service.
struct NetWorkResp
{
    enum class Method { Get, Post };

    int code = 0;        // the body's "status" (a POST without one keeps the HTTP status here)
    int stateCode = 200; // the HTTP status of a GET
    QString msg;         // the HTTP reason phrase, when the answer has one
    Json data;           // the body: an object or array when it is JSON, else its text; null when absent

    // Builds the envelope of a successful HTTP answer. Throws TypeError when the body is a JSON
    // object whose "status" is not an integer.
    static NetWorkResp fromAnswer(Method method, int httpStatus, const QString &reason, const QByteArray &body);

    // The member "data" of a JSON object body, or null when the body has none.
    Json payload() const;
    // The success test of feedback and of the cloud configuration (a sign-in check also wants stateCode 200).
    bool isOk() const { return code == 200; }

    // `data` as text: a text body as it is, JSON in its compact form.
    QString dataText() const;
    QString toString() const;
};
