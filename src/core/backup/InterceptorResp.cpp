/*
 * Formats a response for logs as InterceptorResp{data: <map as QDebug prints it>, code: N}.
 */
#include "backup/InterceptorResp.h"

#include <QDebug>

QString InterceptorResp::toString() const
{
    QString map;
    QDebug(&map).nospace().noquote() << data;
    return QStringLiteral("InterceptorResp{data: ") + map + QStringLiteral(", code: ") + QString::number(code) +
           QStringLiteral("}");
}
