// The app lock: a window started on a locked diary shows nothing of it on any page until the right
// password is typed (a wrong one says so and keeps it locked); the settings card sets, changes (asking
// the old password) and removes the lock; and the stored form is a salted hash that opens only for the
// password it was made of.
#include "AppInstanceFixture.h"
#include "app/AppContext.h"
#include "crypto/AppLock.h"
#include "prefs/NoteHive.h"
#include "settings/AppLockCard.h"
#include "shell/AppLockScreen.h"
#include "shell/HomePage.h"
#include "shell/MainWindow.h"
#include "state/SettingProvider.h"
#include "state/UserProvider.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

#include <memory>

namespace {

// Every text a visible widget of `root` shows: labels, fields, text views and list rows.
QStringList visibleTexts(QWidget *root)
{
    QStringList texts;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        // isVisibleTo drops widgets hidden below root, isVisible drops everything when root itself
        // is hidden.
        if (!w->isVisibleTo(root) || !w->isVisible())
            continue;
        if (auto *label = qobject_cast<QLabel *>(w))
            texts << label->text();
        else if (auto *line = qobject_cast<QLineEdit *>(w))
            texts << line->text();
        else if (auto *text = qobject_cast<QTextEdit *>(w))
            texts << text->toPlainText();
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
            texts << plain->toPlainText();
        else if (auto *view = qobject_cast<QAbstractItemView *>(w); view && view->model()) {
            for (int r = 0; r < view->model()->rowCount(); ++r)
                texts << view->model()->index(r, 0).data().toString();
        }
    }
    return texts;
}

} // namespace

class TestAppLock : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void hash_opensOnlyForItsPassword();
    void lockedWindow_showsNothingOnAnyPage_untilTheRightPassword();
    void settingsCard_setsChangesAndRemoves();

private:
    // Builds the window from the fixture and providers and waits until it is exposed.
    void makeWindow()
    {
        m_window = std::make_unique<MainWindow>(m_store->ui(), m_settings.get(), m_user.get());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    std::unique_ptr<AppInstanceFixture> m_store;
    std::unique_ptr<SettingProvider> m_settings;
    std::unique_ptr<UserProvider> m_user;
    std::unique_ptr<MainWindow> m_window;
};

void TestAppLock::init()
{
    m_store = std::make_unique<AppInstanceFixture>();
    m_settings = std::make_unique<SettingProvider>(m_store->hive());
    m_user = std::make_unique<UserProvider>(m_store->hive());
}

void TestAppLock::cleanup()
{
    // Window first and deferred deletes flushed, so nothing still refers to the providers or store
    // when they are reset.
    m_window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_user.reset();
    m_settings.reset();
    m_store.reset();
}

void TestAppLock::hash_opensOnlyForItsPassword()
{
    const QString hash = AppLock::hashOf(Secret(QStringLiteral("门锁 1234")));
    // The stored form is an Argon2id string that does not contain the password's text.
    QVERIFY(hash.startsWith(QStringLiteral("$argon2id$")));
    QVERIFY(!hash.contains(QStringLiteral("1234")));
    QVERIFY(AppLock::matches(hash, Secret(QStringLiteral("门锁 1234"))));
    QVERIFY(!AppLock::matches(hash, Secret(QStringLiteral("门锁 1235"))));
    // An empty password, an empty hash and a truncated hash each fail to match.
    QVERIFY(!AppLock::matches(hash, Secret(QString())));
    QVERIFY(!AppLock::matches(QString(), Secret(QStringLiteral("门锁 1234"))));
    QVERIFY(!AppLock::matches(hash.left(hash.size() - 3), Secret(QStringLiteral("门锁 1234"))));
    // Salted: the same password hashes differently each time.
    QVERIFY(AppLock::hashOf(Secret(QStringLiteral("门锁 1234"))) != hash);
}

void TestAppLock::lockedWindow_showsNothingOnAnyPage_untilTheRightPassword()
{
    const QString secretTitle = QStringLiteral("锁后面的标题");
    m_store->addNote(secretTitle, 10);
    // The hash is stored before the window exists, so the window starts locked.
    m_store->hive().putAppLockHash(AppLock::hashOf(Secret(QStringLiteral("right one"))));
    makeWindow();
    QVERIFY(m_window->isLocked());
    // Each page id from 1 to 9 is requested while locked; none may make the home page visible or
    // show the note title anywhere.
    for (int page = 1; page <= 9; ++page) {
        m_window->showPage(PageId(page));
        // A short wait lets work queued by the page switch run before the checks.
        QTest::qWait(50);
        QVERIFY(m_window->isLocked());
        QVERIFY2(!m_window->homePage()->isVisible(), qPrintable(QString::number(page)));
        const QStringList shown = visibleTexts(m_window.get());
        QVERIFY2(!shown.join(QLatin1Char('\n')).contains(secretTitle), qPrintable(QString::number(page)));
        // What is painted holds only the lock screen.
        QVERIFY(m_window->lockScreen()->isVisible());
    }

    AppLockScreen *lock = m_window->lockScreen();
    QTest::keyClicks(lock->passwordField(), QStringLiteral("wrong one"));
    QTest::keyClick(lock->passwordField(), Qt::Key_Return);
    // A wrong password shows the message, clears the field and keeps the window locked.
    QTRY_COMPARE(lock->problemLabel()->text(), QStringLiteral("密码不正确"));
    QVERIFY(m_window->isLocked());
    QVERIFY(lock->passwordField()->text().isEmpty());

    QTest::keyClicks(lock->passwordField(), QStringLiteral("right one"));
    // The button is used here, while the wrong try used Return, so both ways of submitting are
    // covered.
    lock->unlockButton()->click();
    QTRY_VERIFY(!m_window->isLocked());
    QVERIFY(m_window->homePage()->isVisible());
    m_window->showPage(PageId::Timeline);
    // The title does appear once unlocked, so the earlier checks that it is absent were not empty.
    QTRY_VERIFY(visibleTexts(m_window.get()).join(QLatin1Char('\n')).contains(secretTitle));

    // Locking again hides it all again.
    m_window->lockNow();
    QVERIFY(m_window->isLocked());
    QVERIFY(!visibleTexts(m_window.get()).join(QLatin1Char('\n')).contains(secretTitle));
}

void TestAppLock::settingsCard_setsChangesAndRemoves()
{
    // The card works on the hive directly, without a window.
    AppLockCard card(m_store->hive());
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QCOMPARE(card.setButton()->text(), QStringLiteral("设置应用锁"));
    // The remove button stays hidden while no lock is set.
    QVERIFY(!card.removeButton()->isVisible());

    // Set: the two fields must agree.
    card.setButton()->click();
    // No current password is asked when setting the first lock.
    QVERIFY(!card.currentField()->isVisible());
    QTest::keyClicks(card.newField(), QStringLiteral("first pw"));
    QTest::keyClicks(card.againField(), QStringLiteral("first px"));
    card.confirmButton()->click();
    QCOMPARE(card.problemLabel()->text(), QStringLiteral("两次输入的密码不一致"));
    // Both fields are set again, so new and again match.
    card.againField()->setText(QStringLiteral("first pw"));
    card.newField()->setText(QStringLiteral("first pw"));
    card.confirmButton()->click();
    // QTRY, since the hash may be written after the click returns.
    QTRY_VERIFY(!m_store->hive().getAppLockHash().isEmpty());
    QVERIFY(AppLock::matches(m_store->hive().getAppLockHash(), Secret(QStringLiteral("first pw"))));
    QTRY_COMPARE(card.setButton()->text(), QStringLiteral("更改密码"));

    // Change: a wrong current password changes nothing.
    const QString before = m_store->hive().getAppLockHash();
    card.setButton()->click();
    // Once a lock exists, changing it asks the current password.
    QVERIFY(card.currentField()->isVisible());
    card.currentField()->setText(QStringLiteral("not it"));
    card.newField()->setText(QStringLiteral("second pw"));
    card.againField()->setText(QStringLiteral("second pw"));
    card.confirmButton()->click();
    QTRY_COMPARE(card.problemLabel()->text(), QStringLiteral("当前密码不正确"));
    QCOMPARE(m_store->hive().getAppLockHash(), before);
    card.currentField()->setText(QStringLiteral("first pw"));
    card.newField()->setText(QStringLiteral("second pw"));
    card.againField()->setText(QStringLiteral("second pw"));
    card.confirmButton()->click();
    QTRY_VERIFY(AppLock::matches(m_store->hive().getAppLockHash(), Secret(QStringLiteral("second pw"))));

    // The idle time is stored as chosen.
    card.idleChoice()->setCurrentIndex(card.idleChoice()->findData(15));
    QCOMPARE(m_store->hive().getAppLockIdleMinutes(), 15);

    // Remove: asks the current password.
    card.removeButton()->click();
    card.currentField()->setText(QStringLiteral("second pw"));
    card.confirmButton()->click();
    // The hash is emptied and the button offers setting a lock again.
    QTRY_VERIFY(m_store->hive().getAppLockHash().isEmpty());
    QTRY_COMPARE(card.setButton()->text(), QStringLiteral("设置应用锁"));
}

QTEST_MAIN(TestAppLock)
#include "tst_applock.moc"
