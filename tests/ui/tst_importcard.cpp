// The import part of the cloud page's card "导入与导出", over a real diary under offscreen: the card
// opens the import dialog, "预览" shows the dry run's report and writes nothing, "导入" brings the
// notes in with the pages told, a second preview finds nothing new, and a damaged file is named and
// imports nothing.
#include "AppInstanceFixture.h"
#include "DiaryFiles.h"

#include "app/AppContext.h"
#include "cloud/CloudExchangeCardWidget.h"
#include "cloud/ImportDialog.h"
#include "store/AppDB.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

// Each test gets a fresh diary and card from init(), while the one temporary source folder lives
// as long as the test object. Files written by an earlier test stay in it, so a later test's
// folder also holds them.
class TestImportCard : public QObject
{
    Q_OBJECT

private:
    // Held in an optional so init() can build a new diary before each test and cleanup() can drop
    // it after each test.
    std::optional<AppInstanceFixture> m_store;
    // Built on the diary's app context, so it must be destroyed before m_store; cleanup() keeps
    // that order.
    std::optional<CloudExchangeCardWidget> m_card;
    QTemporaryDir m_source;

    // Presses the card's import button and returns the ImportDialog that is then a child of the
    // card, or null if none was created.
    ImportDialog *openDialog()
    {
        m_card->findChild<QPushButton *>(QStringLiteral("exchangeImport"))->click();
        return m_card->findChild<ImportDialog *>();
    }

    // Presses the dialog's button with the given object name; the name must exist in the dialog.
    static void click(ImportDialog *dialog, const QString &name) { dialog->findChild<QPushButton *>(name)->click(); }

private slots:
    void init()
    {
        m_store.emplace();
        m_card.emplace(m_store->app());
        m_card->show();
        QVERIFY(m_source.isValid());
    }

    void cleanup()
    {
        // The next-path setting is static on ImportDialog, so it is cleared here; otherwise a
        // folder set in one test would be used by the next.
        ImportDialog::setNextPath(std::nullopt);
        m_card.reset();
        m_store.reset();
    }

    void previewThenImport_showsTheReportAndBringsTheNotesIn()
    {
        // Two Markdown files with date names and one .txt file; the report must count only the two
        // .md files as notes and still mention notes.txt.
        DiaryFiles::writeFile(m_source.filePath(QStringLiteral("2024-03-05 2107.md")), "# 晚饭\n面条");
        DiaryFiles::writeFile(m_source.filePath(QStringLiteral("2023-01-01.md")), "新年");
        DiaryFiles::writeFile(m_source.filePath(QStringLiteral("notes.txt")), "不是日记");
        const int before = int(m_store->allNotes().size());
        // Counts changedElsewhere signals, to show the import tells the other pages about the new
        // notes.
        QSignalSpy told(&m_store->db().changes(), &DiaryChanges::changedElsewhere);

        ImportDialog *dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QComboBox *>(QStringLiteral("importFormat"))->itemText(0),
                 QStringLiteral("Markdown 文件夹"));
        // Supplies the folder that the start button will use as the source.
        ImportDialog::setNextPath(m_source.path());
        click(dialog, QStringLiteral("importStart"));
        // The dry run finishes through the event loop, so the stage is polled until it reaches
        // Confirming.
        QTRY_COMPARE(dialog->stage(), ImportDialog::Stage::Confirming);
        QVERIFY2(dialog->reportText().contains(QStringLiteral("将导入 2 篇日记、0 张图片")),
                 qPrintable(dialog->reportText()));
        QVERIFY2(dialog->reportText().contains(QStringLiteral("notes.txt")), qPrintable(dialog->reportText()));
        QCOMPARE(dialog->findChild<QPushButton *>(QStringLiteral("importStart"))->text(), QStringLiteral("导入"));
        // The preview alone has added no notes.
        QCOMPARE(int(m_store->allNotes().size()), before);

        // The same button, now labelled 导入, performs the import found by the dry run.
        click(dialog, QStringLiteral("importStart"));
        QTRY_COMPARE(dialog->stage(), ImportDialog::Stage::Done);
        QCOMPARE(dialog->resultText(), QStringLiteral("已导入 2 篇日记、0 张图片"));
        QCOMPARE(int(m_store->allNotes().size()), before + 2);
        QTRY_VERIFY(told.count() > 0);

        // The same folder again: nothing new.
        dialog->findChild<QComboBox *>(QStringLiteral("importCategory"))->setCurrentIndex(1);
        // Changing the category puts the dialog back to Choosing, so the next press runs a new dry
        // run over the same folder.
        QCOMPARE(dialog->stage(), ImportDialog::Stage::Choosing);
        click(dialog, QStringLiteral("importStart"));
        // With nothing new, the dialog goes straight to Done without stopping at Confirming.
        QTRY_COMPARE(dialog->stage(), ImportDialog::Stage::Done);
        QCOMPARE(dialog->resultText(), QStringLiteral("没有新的日记可以导入"));
        QVERIFY2(dialog->reportText().contains(QStringLiteral("以前导入过而跳过：2 篇")),
                 qPrintable(dialog->reportText()));
        QCOMPARE(int(m_store->allNotes().size()), before + 2);
    }

    void damagedFile_isNamed_andNothingComesIn()
    {
        DiaryFiles::writeFile(m_source.filePath(QStringLiteral("2024-01-01.md")), "好");
        DiaryFiles::writeFile(m_source.filePath(QStringLiteral("坏.md")), "---\ntitle: \"x\n---\n");
        const int before = int(m_store->allNotes().size());
        ImportDialog *dialog = openDialog();
        ImportDialog::setNextPath(m_source.path());
        click(dialog, QStringLiteral("importStart"));
        // A failed dry run returns the dialog to Choosing, and no confirmation is offered.
        QTRY_COMPARE(dialog->stage(), ImportDialog::Stage::Choosing);
        QVERIFY2(dialog->resultText().contains(QStringLiteral("坏.md 第 2 行")), qPrintable(dialog->resultText()));
        // The valid file beside the damaged one is not imported either.
        QCOMPARE(int(m_store->allNotes().size()), before);
    }
};

QTEST_MAIN(TestImportCard)
#include "tst_importcard.moc"
