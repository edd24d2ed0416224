#pragma once

#include <QString>

// How a manager tells the page the outcome of an operation.
class UIHandler
{
public:
    virtual ~UIHandler() = default;
    virtual void onSuccess() = 0;
    virtual void onFailed(const QString &message) = 0;
};
