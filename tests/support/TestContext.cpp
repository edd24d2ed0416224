#include "TestContext.h"

#include "app/AppContext.h"
#include "store/AppDB.h"

AppContext &TestContext::shared()
{
    // The test process's one context; made on first use and kept to the end of the process, like the
    // store of a running window. Each test opens and shuts it down in its folder.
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
    return DiaryTables(shared().db());
}
