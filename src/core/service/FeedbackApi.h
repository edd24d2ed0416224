#pragma once

#include "service/NetWorkResp.h"

#include <QFuture>

class QNetworkAccessManager;

// A piece of feedback: POST "feedback/feedbackv1" with the body as a JSON object.
class FeedbackApi final
{
public:
    static QFuture<NetWorkResp> sendFeedback(QNetworkAccessManager &network, const Json &body);
};
