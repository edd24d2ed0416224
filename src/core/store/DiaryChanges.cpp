/*
 * Coalesces announcements from any thread into one queued signal. Because the flag is cleared
 * before emitting, later announcements queue another signal.
 */
#include "store/DiaryChanges.h"

void DiaryChanges::announce()
{
    if (m_pending.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_pending.store(false);
            Q_EMIT changedElsewhere();
        },
        Qt::QueuedConnection);
}
