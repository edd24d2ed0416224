#pragma once

#include "service/AppNetwork.h"
#include "service/ServiceEndpoint.h"
#include "service/ServiceError.h"

// Sends a GET or POST to `path` under the service address through `network`, or fails at once with
// ServiceNotConfiguredError when there is none.
namespace ServiceCall {

inline QFuture<NetWorkResp> get(QNetworkAccessManager &network, const QString &path, const Json &query = Json::object())
{
    try {
        return AppNetwork(network).get(ServiceEndpoint::url(path), query);
    } catch (const ServiceNotConfiguredError &e) {
        return failedFuture<NetWorkResp>(e);
    }
}

inline QFuture<NetWorkResp> post(QNetworkAccessManager &network, const QString &path, const Json &body)
{
    try {
        return AppNetwork(network).post(ServiceEndpoint::url(path), body);
    } catch (const ServiceNotConfiguredError &e) {
        return failedFuture<NetWorkResp>(e);
    }
}

} // namespace ServiceCall
