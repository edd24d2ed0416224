#pragma once

#include <QString>
#include <QTemporaryDir>

// A fresh data root for one test: documents, databases and temporary folders live under it,
// and the application's path helpers point there until the object goes away.
class TestDataDir final
{
public:
    TestDataDir();
    ~TestDataDir();
    Q_DISABLE_COPY_MOVE(TestDataDir)

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};
