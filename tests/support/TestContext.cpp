#include "TestContext.h"

#include "app/AppContext.h"
#include "store/AppDB.h"

AppContext &TestContext::shared()
{
    // The storage tests' context over the process's database; made on first use, never destroyed.
    static AppContext *context = new AppContext;
    return *context;
}

QNetworkAccessManager &TestContext::network()
{
    return shared().network();
}

BackupJobRunner &TestContext::jobs()
{
    return shared().jobs();
}

DiaryTables TestContext::tables()
{
    return DiaryTables(AppDB::instance());
}
