#include "app/CoreStartup.h"
#include "base/Errors.h"
#include "service/ServiceError.h"

#include <QFuture>
#include <QPromise>
#include <QTest>
#include <QtConcurrent>

#include <functional>
#include <stdexcept>

// What a person is told about a failure: every error words its own cause, also after it travelled
// through a future to the UI thread's continuation.
class TestErrors : public QObject
{
    Q_OBJECT

private slots:
    void userText_namesTheCause_data();
    void userText_namesTheCause();
    void userText_survivesTheFuture_data();
    void userText_survivesTheFuture();
};

using Thrower = std::function<void()>;
Q_DECLARE_METATYPE(Thrower)

void TestErrors::userText_namesTheCause_data()
{
    QTest::addColumn<Thrower>("raise");
    QTest::addColumn<QString>("expected");
    QTest::addRow("database") << Thrower([] { throw DatabaseError(QStringLiteral("no such table: note")); })
                              << QStringLiteral("数据库出错：no such table: note");
    QTest::addRow("box") << Thrower([] { throw BoxError(QStringLiteral("setting.box is locked")); })
                         << QStringLiteral("设置文件出错：setting.box is locked");
    QTest::addRow("file") << Thrower([] { throw FileError(QStringLiteral("disk full")); })
                          << QStringLiteral("文件读写失败：disk full");
    QTest::addRow("network") << Thrower([] { throw NetworkError(QStringLiteral("timed out")); })
                             << QStringLiteral("网络出错：timed out");
    QTest::addRow("start-up") << Thrower([] {
        throw StartupError(QStringLiteral("Opening the database"), QStringLiteral("/d/note.db"),
                           QStringLiteral("file is not a database"));
    }) << QStringLiteral("无法打开日记（/d/note.db）：file is not a database");
    QTest::addRow("plain base") << Thrower([] { throw OrvalenError(QStringLiteral("odd")); })
                                << QStringLiteral("出错了：odd");
    QTest::addRow("foreign") << Thrower([] { throw std::runtime_error("boom"); }) << QStringLiteral("出错了：boom");
}

void TestErrors::userText_namesTheCause()
{
    QFETCH(Thrower, raise);
    QFETCH(QString, expected);
    try {
        raise();
        QFAIL("nothing was thrown");
    } catch (const std::exception &e) {
        QCOMPARE(userText(e), expected);
    }
}

void TestErrors::userText_survivesTheFuture_data()
{
    userText_namesTheCause_data();
}

// A failure of a worker reaches the continuation either as itself (our errors are QExceptions) or
// wrapped by Qt (any other exception); the person reads the same sentence either way.
void TestErrors::userText_survivesTheFuture()
{
    QFETCH(Thrower, raise);
    QFETCH(QString, expected);
    QString told;
    QtConcurrent::run([raise] { raise(); })
        .then([] {})
        .onFailed([&told](const std::exception &e) { told = userText(e); })
        .waitForFinished();
    QCOMPARE(told, expected);
}

QTEST_GUILESS_MAIN(TestErrors)
#include "tst_errors.moc"
