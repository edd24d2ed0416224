#include "service/FeedbackApi.h"

#include "service/ServiceCall.h"

QFuture<NetWorkResp> FeedbackApi::sendFeedback(const Json &body)
{
    return ServiceCall::post(QStringLiteral("feedback/feedbackv1"), body);
}
