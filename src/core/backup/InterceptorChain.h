#pragma once

#include "backup/AssetItem.h"
#include "backup/BaseInterceptor.h"
#include "backup/InterceptorResp.h"

#include <QFuture>

#include <functional>
#include <memory>
#include <vector>

// Runs a chain of stages over one AssetItem on the backup worker thread, one stage after the
// other. Only one chain runs in the process at a time.
class InterceptorChain final
{
public:
    using Stages = std::vector<std::shared_ptr<BaseInterceptor>>;
    using Prepare = std::function<void(AssetItem &item)>;

    // Runs `prepare` (filling in paths, emptying work folders) and then the stages in order. The
    // future reports progress from 0 to 1000 and yields a fresh InterceptorResp when the last stage
    // has finished; it fails with the first stage's exception, and at once with
    // BackupError (Busy) while another chain runs. Whatever the job put in its work folders (the
    // item's backupPath and unzipPath, and a downloaded archive in the restore folder) is removed
    // before the future finishes, after success and after failure alike.
    static QFuture<InterceptorResp> run(AssetItem item, Stages stages, Prepare prepare = {});

    // True while a chain runs.
    static bool isRunning();
    // What the running chain is doing now (None when no chain runs).
    static JobActivity activity();
    // Asks the running chain to stop: a stage that may stop half way stops at its next progress
    // report, a WebDAV transfer is aborted (the transfer stages poll isCancelRequested()), any other
    // stage runs to its end, and no later stage starts. The chain's future then fails with the
    // stage's error or BackupError (Cancelled), and its work folders are emptied as after any
    // failure. A restore whose tables are being replaced therefore ends with the whole new diary,
    // never a mix. Does nothing when no chain runs.
    static void cancel();
    static bool isCancelRequested();
};
