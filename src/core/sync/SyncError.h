#pragma once

#include "base/Errors.h"

// A sync that stopped for a reason of its own (not the server's or the disk's): the account holds
// a newer format, a batch is damaged, another sync runs. The message is the Chinese sentence the
// person is shown; nothing was changed by the step that failed.
class SyncError : public OrvalenError
{
public:
    using OrvalenError::OrvalenError;
    void raise() const override { throw *this; }
    SyncError *clone() const override { return new SyncError(*this); }
    QString userText() const override { return message(); }
};
