/*
 * Points the application's data root at a fresh temporary folder for one test's lifetime.
 */
#include "TestDataDir.h"

#include "paths/AppPath.h"

#include <QStandardPaths>

TestDataDir::TestDataDir()
{
    // Test mode keeps Qt's standard locations away from the user's real folders, and the data root
    // then moves into the temporary folder.
    QStandardPaths::setTestModeEnabled(true);
    AppPath::setDataRoot(m_dir.path());
}

TestDataDir::~TestDataDir()
{
    // An empty root undoes the redirection before the temporary folder itself is removed with the
    // member.
    AppPath::setDataRoot(QString());
}
