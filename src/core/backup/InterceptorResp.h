#pragma once

#include <QString>
#include <QVariantMap>

// The result of a stage and of a whole chain. A chain that yields one at all has succeeded;
// failures travel as exceptions.
struct InterceptorResp
{
    QVariantMap data;
    int code = 0;

    QString toString() const;
};
