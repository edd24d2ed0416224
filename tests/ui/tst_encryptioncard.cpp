// The cloud page's encryption card and an encrypted archive restored in the window: the passphrase is
// set through the card (its key derived off the UI thread), the local card then writes encrypted
// archives, an archive of another key asks for its passphrase (again after a wrong one, in the real
// dialog) and restores, and turning encryption off makes plain archives again.
#include "AppInstanceFixture.h"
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
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <optional>

class TestEncryptionCard : public QObject
{
    Q_OBJECT

private:
    std::optional<AppInstanceFixture> m_store;
    std::optional<CloudWidget> m_page;

    CloudLocalItemWidget *localCard() const
    {
        return qobject_cast<CloudLocalItemWidget *>(m_page->cells().at(0)->card());
    }
    CloudEncryptionItemWidget *encryptionCard() const
    {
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
        const QStringList before = QDir(outDir()).entryList(QDir::Files);
        CloudLocalItemWidget::setNextFolder(outDir());
        MessageBar::show(nullptr, QString());
        localCard()->backupButton()->click();
        if (!QTest::qWaitFor([] { return MessageBar::lastMessage().startsWith(QStringLiteral("备份成功")); }, 60000))
            return QString();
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
    QTRY_VERIFY(!m_store->app().jobs().isRunning());
    ConfirmDialogUtil::setNextAnswer(std::nullopt);
    CloudLocalItemWidget::setNextFolder(std::nullopt);
    CloudLocalItemWidget::setNextFile(std::nullopt);
    PassphraseDialog::clearNextAnswer();
    m_page.reset();
    m_store.reset();
}

void TestEncryptionCard::card_setsThePassphrase_andBackupsAreEncryptedUntilTurnedOff()
{
    m_store->db().noteDao().insert(Records::note(1, 1, QStringLiteral("UniqueTitleWord 标题"))).waitForFinished();
    CloudEncryptionItemWidget *card = encryptionCard();
    QCOMPARE(card->stateText(), QStringLiteral("备份未加密"));
    auto *set = card->findChild<QPushButton *>(QStringLiteral("encryptionSet"));
    QCOMPARE(set->text(), QStringLiteral("设置加密密码"));

    PassphraseDialog::setNextAnswer(QStringLiteral("a long passphrase"));
    set->click();
    QTRY_VERIFY_WITH_TIMEOUT(m_store->app().hive().getArchiveKey().has_value(), 60000);
    QTRY_COMPARE(card->stateText(), QStringLiteral("备份已加密"));
    QTRY_COMPARE(set->text(), QStringLiteral("更改加密密码"));

    const QString sealed = backUp();
    QVERIFY(!sealed.isEmpty());
    QVERIFY(ArchiveCipher::isEncrypted(sealed));
    QFile f(sealed);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(!f.readAll().contains("UniqueTitleWord"));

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
    QTRY_VERIFY_WITH_TIMEOUT(m_store->app().hive().getArchiveKey()->salt != ArchiveCipher::readHeader(archive).salt,
                             60000);
    notes.restore({Records::note(2, 2, QStringLiteral("之后的一篇"))}).waitForFinished();

    // The restore asks; a wrong passphrase asks again in the real dialog, which takes the right one.
    MessageBar::show(nullptr, QString());
    PassphraseDialog::setNextAnswer(QStringLiteral("not it at all"));
    ConfirmDialogUtil::setNextAnswer(true);
    CloudLocalItemWidget::setNextFile(archive);
    localCard()->restoreButton()->click();
    PassphraseDialog *dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = m_page->findChild<PassphraseDialog *>()) != nullptr, 60000);
    QVERIFY(
        dialog->findChild<QLabel *>(QStringLiteral("passphraseExplain"))->text().contains(QStringLiteral("不正确")));
    QCOMPARE(notes.getByTimeDesc().result().at(0).title, QStringLiteral("之后的一篇"));
    QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("passphraseFirst")),
                     QStringLiteral("first passphrase"));
    ConfirmDialogUtil::setNextAnswer(true);
    dialog->findChild<QPushButton *>(QStringLiteral("passphraseOk"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(MessageBar::lastMessage(), QStringLiteral("操作成功"), 60000);
    const QList<Note> live = notes.getByTimeDesc().result();
    QCOMPARE(live.size(), 1);
    QCOMPARE(live[0].title, QStringLiteral("加密前的一篇"));
}

QTEST_MAIN(TestEncryptionCard)
#include "tst_encryptioncard.moc"
