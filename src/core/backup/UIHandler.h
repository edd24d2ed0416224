#pragma once

#include <QString>

// How a manager tells the page the outcome of an operation.
class UIHandler
{
public:
    virtual ~UIHandler() = default;
    // `message` is the sentence to show ("操作成功" unless the operation has more to tell).
    virtual void onSuccess(const QString &message) = 0;
    virtual void onFailed(const QString &message) = 0;
};
