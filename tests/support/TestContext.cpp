#include "TestContext.h"

#include "app/AppContext.h"
#include "shell/AppContextLink.h"
#include "store/AppDB.h"

AppContext &TestContext::shared()
{
    // Never destroyed: the picture loader of the pages keeps its manager to the end of the process.
    static AppContext *context = [] {
        auto *made = new AppContext;
        AppContextLink::link(made);
        return made;
    }();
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
