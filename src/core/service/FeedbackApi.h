#pragma once

#include "service/NetWorkResp.h"

#include <QFuture>

// A piece of feedback: POST "feedback/feedbackv1" with the body as a JSON object.
class FeedbackApi final
{
public:
    static QFuture<NetWorkResp> sendFeedback(const Json &body);
};
