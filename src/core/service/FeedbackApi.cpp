/*
 * Posts the feedback body to the service path through ServiceCall.
 */
#include "service/FeedbackApi.h"

#include "service/ServiceCall.h"

QFuture<NetWorkResp> FeedbackApi::sendFeedback(QNetworkAccessManager &network, const Json &body)
{
    return ServiceCall::post(network, QStringLiteral("feedback/feedbackv1"), body);
}
