// The cloud page's encryption card and an encrypted archive restored in the window: the passphrase is
// set through the card (its key derived off the UI thread), the local card then writes encrypted
// archives, an archive of another key asks for its passphrase (again after a wrong one, in the real
// dialog) and restores, and turning encryption off makes plain archives again.
#include "AppInstanceFixture.h"
#include "DiaryFiles.h"
#include "Records.h"
#include "app/AppContext.h"
#include "backup/BackupJobRunner.h"
#include "cloud/CloudEncryptionItemWidget.h"
#include "cloud/CloudItemRouteWidget.h"
#include "cloud/CloudLocalItemWidget.h"
#include "cloud/CloudWidget.h"
#include "cloud/PassphraseDialog.h"
#include "controls/ConfirmDialogUtil.h"
#include "controls/MessageBar.h"
#include "crypto/ArchiveCipher.h"
#include "prefs/NoteHive.h"
#include "store/AppDB.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <optional>

// Drives the cloud page's encryption card and local card through their buttons. The static
// next-answer hooks of PassphraseDialog, ConfirmDialogUtil and CloudLocalItemWidget answer in
// place of dialogs and pickers, and after a wrong passphrase the tests type into the real dialog.
// init builds a fresh fixture and page for each test. cleanup waits for the job runner to go idle,
// clears every hook, then drops the page before the store it was built on. Results are read from
// the hive's key or check, the card's state text, the message bar and archive headers; key
// derivation is asynchronous, so those waits allow 60 seconds.
class TestEncryptionCard : public QObject
{
    Q_OBJECT

private:
    // Optionals let init emplace a new fixture and page for every test and let cleanup reset them
    // in order. The page goes first, since it is built on the fixture's app.
    std::optional<AppInstanceFixture> m_store;
    std::optional<CloudWidget> m_page;

    CloudLocalItemWidget *localCard() const
    {
        // The local card is taken from the first cell; qobject_cast gives null if that cell holds
        // another kind of card.
        return qobject_cast<CloudLocalItemWidget *>(m_page->cells().at(0)->card());
    }
    CloudEncryptionItemWidget *encryptionCard() const
    {
        // Every cell is searched rather than assuming a position; null comes back when none holds
        // the encryption card, which init checks.
        for (CloudItemRouteWidget *cell : m_page->cells()) {
            if (auto *card = qobject_cast<CloudEncryptionItemWidget *>(cell->card()))
                return card;
        }
        return nullptr;
    }
    QString outDir() const { return m_store->dir().filePath(QStringLiteral("out")); }
    // Backs up through the local card and returns the archive's path.
    QString backUp()
    {
        // Files present before this backup, so the new archive can be told from earlier ones
        // written in the same test.
        const QStringList before = QDir(outDir()).entryList(QDir::Files);
        CloudLocalItemWidget::setNextFolder(outDir());
        // Clears the last message so a "备份成功" left by an earlier backup cannot end the wait below.
        MessageBar::show(nullptr, QString());
        localCard()->backupButton()->click();
        // On a 60-second timeout the empty path is returned, which callers check with isEmpty.
        if (!QTest::qWaitFor([] { return MessageBar::lastMessage().startsWith(QStringLiteral("备份成功")); }, 60000))
            return QString();
        // The first name not in the snapshot is the new archive; if no name is new, an empty path
        // comes back.
        for (const QString &name : QDir(outDir()).entryList(QDir::Files)) {
            if (!before.contains(name))
                return QDir(outDir()).filePath(name);
        }
        return QString();
    }

private slots:
    void init();
    void cleanup();
    void card_setsThePassphrase_andBackupsAreEncryptedUntilTurnedOff();
    void anotherKeysArchive_asksForItsPassphrase_againAfterAWrongOne();
    void askedEachTime_storesNoKey_backupAndRestoreAsk_untilKeptSealedAgain();
};

void TestEncryptionCard::init()
{
    m_store.emplace();
    QDir().mkpath(outDir());
    m_page.emplace(m_store->app());
    m_page->resize(1200, 900);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(&*m_page));
    QVERIFY(encryptionCard());
}

void TestEncryptionCard::cleanup()
{
    // A backup or restore job still running would outlive the store it works on, so teardown waits
    // for the runner to go idle first.
    QTRY_VERIFY(!m_store->app().jobs().isRunning());
    // The hooks are static and outlive the test; an answer one test left unused would otherwise be
    // taken by the next.
    ConfirmDialogUtil::setNextAnswer(std::nullopt);
    CloudLocalItemWidget::setNextFolder(std::nullopt);
    CloudLocalItemWidget::setNextFile(std::nullopt);
    PassphraseDialog::clearNextAnswer();
    m_page.reset();
    m_store.reset();
}

void TestEncryptionCard::card_setsThePassphrase_andBackupsAreEncryptedUntilTurnedOff()
{
    // A distinctive title word that must not appear in the raw bytes of an encrypted archive.
    m_store->db().noteDao().insert(Records::note(1, 1, QStringLiteral("UniqueTitleWord 标题"))).waitForFinished();
    CloudEncryptionItemWidget *card = encryptionCard();
    QCOMPARE(card->stateText(), QStringLiteral("备份未加密"));
    auto *set = card->findChild<QPushButton *>(QStringLiteral("encryptionSet"));
    QCOMPARE(set->text(), QStringLiteral("设置加密密码"));

    // The click below takes this preset instead of opening the dialog.
    PassphraseDialog::setNextAnswer(QStringLiteral("a long passphrase"));
    set->click();
    // The key is derived off the UI thread, so the hive holds it only some time after the click.
    QTRY_VERIFY_WITH_TIMEOUT(m_store->app().hive().getArchiveKey().has_value(), 60000);
    QTRY_COMPARE(card->stateText(), QStringLiteral("备份已加密"));
    QTRY_COMPARE(set->text(), QStringLiteral("更改加密密码"));
    // Kept sealed on this computer unless the user chooses to be asked each time.
    QVERIFY(!card->askBox()->isChecked());
    // With the key kept on this computer no check value is stored; that value appears only in
    // ask-each-time mode.
    QVERIFY(!m_store->app().hive().getArchiveCheck());

    const QString sealed = backUp();
    QVERIFY(!sealed.isEmpty());
    QVERIFY(ArchiveCipher::isEncrypted(sealed));
    QFile f(sealed);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(!f.readAll().contains("UniqueTitleWord"));

    // Turning encryption off asks for confirmation; this preset answers yes.
    ConfirmDialogUtil::setNextAnswer(true);
    card->findChild<QPushButton *>(QStringLiteral("encryptionOff"))->click();
    QTRY_COMPARE(card->stateText(), QStringLiteral("备份未加密"));
    const QString plain = backUp();
    QVERIFY(!plain.isEmpty());
    QVERIFY(!ArchiveCipher::isEncrypted(plain));
}

void TestEncryptionCard::anotherKeysArchive_asksForItsPassphrase_againAfterAWrongOne()
{
    NoteDao &notes = m_store->db().noteDao();
    notes.insert(Records::note(1, 1, QStringLiteral("加密前的一篇"))).waitForFinished();
    PassphraseDialog::setNextAnswer(QStringLiteral("first passphrase"));
    encryptionCard()->findChild<QPushButton *>(QStringLiteral("encryptionSet"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(m_store->app().hive().getArchiveKey().has_value(), 60000);
    const QString archive = backUp();
    QVERIFY(ArchiveCipher::isEncrypted(archive));

    // Another passphrase now: the stored key no longer opens the archive.
    PassphraseDialog::setNextAnswer(QStringLiteral("second passphrase"));
    encryptionCard()->findChild<QPushButton *>(QStringLiteral("encryptionSet"))->click();
    // A stored salt that differs from the archive's header salt shows the second passphrase's key
    // has replaced the first, so the stored key no longer matches this archive.
    QTRY_VERIFY_WITH_TIMEOUT(m_store->app().hive().getArchiveKey()->salt != ArchiveCipher::readHeader(archive).salt,
                             60000);
    // Replaces the notes with one later note, so a successful restore shows by the earlier title
    // coming back.
    notes.restore({Records::note(2, 2, QStringLiteral("之后的一篇"))}).waitForFinished();

    // The restore asks; a wrong passphrase asks again in the real dialog, which takes the right one.
    MessageBar::show(nullptr, QString());
    // A wrong preset makes the card fall back to the real dialog, whose explanation says "不正确".
    PassphraseDialog::setNextAnswer(QStringLiteral("not it at all"));
    ConfirmDialogUtil::setNextAnswer(true);
    CloudLocalItemWidget::setNextFile(archive);
    localCard()->restoreButton()->click();
    PassphraseDialog *dialog = nullptr;
    // The assignment inside the condition keeps the found dialog for the steps after the wait.
    QTRY_VERIFY_WITH_TIMEOUT((dialog = m_page->findChild<PassphraseDialog *>()) != nullptr, 60000);
    QVERIFY(
        dialog->findChild<QLabel *>(QStringLiteral("passphraseExplain"))->text().contains(QStringLiteral("不正确")));
    // While the dialog is open nothing has been restored yet.
    QCOMPARE(notes.getByTimeDesc().result().at(0).title, QStringLiteral("之后的一篇"));
    QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("passphraseFirst")),
                     QStringLiteral("first passphrase"));
    ConfirmDialogUtil::setNextAnswer(true);
    dialog->findChild<QPushButton *>(QStringLiteral("passphraseOk"))->click();
    // "操作成功" marks the restore done. Exactly one note left shows the archive's notes replaced the
    // later one rather than being added to it.
    QTRY_COMPARE_WITH_TIMEOUT(MessageBar::lastMessage(), QStringLiteral("操作成功"), 60000);
    const QList<Note> live = notes.getByTimeDesc().result();
    QCOMPARE(live.size(), 1);
    QCOMPARE(live[0].title, QStringLiteral("加密前的一篇"));
}

void TestEncryptionCard::askedEachTime_storesNoKey_backupAndRestoreAsk_untilKeptSealedAgain()
{
    NoteDao &notes = m_store->db().noteDao();
    notes.insert(Records::note(1, 1, QStringLiteral("Quodlibetarian 问过的一篇"))).waitForFinished();
    NoteHive &hive = m_store->app().hive();
    CloudEncryptionItemWidget *card = encryptionCard();
    card->askBox()->click();
    QVERIFY(!hive.getArchiveCheck()); // a choice only, until a passphrase is set
    PassphraseDialog::setNextAnswer(QStringLiteral("asked every time"));
    card->findChild<QPushButton *>(QStringLiteral("encryptionSet"))->click();
    // In ask-each-time mode the hive keeps only a check value and no key.
    QTRY_VERIFY_WITH_TIMEOUT(hive.getArchiveCheck().has_value(), 60000);
    QVERIFY(!hive.getArchiveKey());
    QTRY_COMPARE(card->stateText(), QStringLiteral("备份已加密"));
    // No file in the hive's box folder may hold the passphrase text.
    for (const QString &box : QDir(hive.boxDir()).entryList(QDir::Files))
        QVERIFY(!DiaryFiles::readFile(QDir(hive.boxDir()).filePath(box)).contains("asked every time"));

    // A backup asks; closing the dialog writes nothing.
    MessageBar::show(nullptr, QString());
    // No answer acts as closing the dialog: the backup is cancelled with "取消备份" and the folder
    // stays empty.
    PassphraseDialog::setNextAnswer(std::nullopt);
    CloudLocalItemWidget::setNextFolder(outDir());
    localCard()->backupButton()->click();
    QTRY_COMPARE(MessageBar::lastMessage(), QStringLiteral("取消备份"));
    QCOMPARE(QDir(outDir()).entryList(QDir::Files), QStringList());

    // A wrong passphrase asks again in the real dialog; the right one encrypts with the key it gives.
    PassphraseDialog::setNextAnswer(QStringLiteral("not the one"));
    CloudLocalItemWidget::setNextFolder(outDir());
    localCard()->backupButton()->click();
    PassphraseDialog *dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = m_page->findChild<PassphraseDialog *>()) != nullptr, 60000);
    QVERIFY(
        dialog->findChild<QLabel *>(QStringLiteral("passphraseExplain"))->text().contains(QStringLiteral("不正确")));
    QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("passphraseFirst")),
                     QStringLiteral("asked every time"));
    dialog->findChild<QPushButton *>(QStringLiteral("passphraseOk"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(MessageBar::lastMessage().startsWith(QStringLiteral("备份成功")), 60000);
    const QStringList written = QDir(outDir()).entryList(QDir::Files);
    // Only one file, since the cancelled backup wrote nothing.
    QCOMPARE(written.size(), 1);
    const QString archive = QDir(outDir()).filePath(written.first());
    QVERIFY(ArchiveCipher::isEncrypted(archive));
    // The archive's header salt matches the stored check, so it was sealed with the key the typed
    // passphrase gave.
    QCOMPARE(ArchiveCipher::readHeader(archive).salt, hive.getArchiveCheck()->salt);
    QVERIFY(!DiaryFiles::readFile(archive).contains("Quodlibetarian"));

    // The restore asks too (nothing stored opens it), and restores with the passphrase.
    notes.restore({Records::note(2, 2, QStringLiteral("之后的一篇"))}).waitForFinished();
    MessageBar::show(nullptr, QString());
    // Nothing stored opens the archive, so the restore asks and takes this preset.
    PassphraseDialog::setNextAnswer(QStringLiteral("asked every time"));
    ConfirmDialogUtil::setNextAnswer(true);
    CloudLocalItemWidget::setNextFile(archive);
    localCard()->restoreButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(MessageBar::lastMessage(), QStringLiteral("操作成功"), 60000);
    QCOMPARE(notes.getByTimeDesc().result().at(0).title, QStringLiteral("Quodlibetarian 问过的一篇"));

    // Kept sealed again: a wrong passphrase changes nothing, the right one stores the key.
    PassphraseDialog::setNextAnswer(QStringLiteral("still not it"));
    card->askBox()->click();
    QTRY_COMPARE_WITH_TIMEOUT(MessageBar::lastMessage(), QStringLiteral("加密密码不正确"), 60000);
    QVERIFY(card->askBox()->isChecked());
    QVERIFY(hive.getArchiveCheck() && !hive.getArchiveKey());
    PassphraseDialog::setNextAnswer(QStringLiteral("asked every time"));
    card->askBox()->click();
    // The right passphrase stores the key, drops the check and unticks the box.
    QTRY_VERIFY_WITH_TIMEOUT(hive.getArchiveKey().has_value(), 60000);
    QVERIFY(!hive.getArchiveCheck());
    QVERIFY(!card->askBox()->isChecked());
    const QString sealed = backUp(); // no question now
    QVERIFY(!sealed.isEmpty());
    // The backup was sealed with the newly stored key, with no dialog in between.
    QCOMPARE(ArchiveCipher::readHeader(sealed).salt, hive.getArchiveKey()->salt);
}

QTEST_MAIN(TestEncryptionCard)
#include "tst_encryptioncard.moc"
