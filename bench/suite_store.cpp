#include "BenchContext.h"
#include "BenchRegistry.h"
#include "DiaryGenerator.h"

#include "store/AppDB.h"

namespace {

void runStore(BenchContext &ctx)
{
    NoteDao &dao = AppDB::instance().noteDao();
    ctx.measure(QStringLiteral("getByTimeDesc"), 7, [&] { dao.getByTimeDesc().waitForFinished(); });
}

static BenchRegistrar reg{"store", &runStore};

} // namespace
