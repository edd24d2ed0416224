/*
 * Turns a note's title and text into a plain file that a person edits in their own editor, then
 * reads the saved file back. toText lays out the title, a blank line, the text and the hint line.
 * edit writes that text into a temporary file, runs the editor through the shell and returns what
 * was saved. fromText drops the hint and trailing blank lines and splits the title from the text.
 * When fromText returns false, the caller records nothing.
 */
#include "cli/ExternalEditor.h"

#include "paths/AppPath.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryFile>

namespace CliCommands {

QString ExternalEditor::hint()
{
    return QStringLiteral("<!-- 第一行是标题，空一行后是正文。保存空文件则不作任何记录。 -->");
}

QString ExternalEditor::toText(const QString &title, const QString &content)
{
    // Example: toText("Walk", "Rain.") gives "Walk\n\nRain.\n\n" followed by the hint and "\n".
    // fromText reads this back as title "Walk" and content "Rain.".
    return title + QStringLiteral("\n\n") + content + QStringLiteral("\n\n") + hint() + QLatin1Char('\n');
}

bool ExternalEditor::fromText(const QString &text, QString *title, QString *content)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    // Only a line that equals the hint exactly is removed; a hint line the person altered stays in
    // the content.
    lines.removeAll(hint());
    while (!lines.isEmpty() && lines.constLast().trimmed().isEmpty())
        lines.removeLast();
    // Joining with no separator tests whether every remaining line is blank; such a file counts as
    // empty.
    if (lines.isEmpty() || lines.join(QString()).trimmed().isEmpty())
        return false;
    *title = lines.takeFirst().trimmed();
    // Only one blank line after the title is dropped, so any further blank lines stay at the start
    // of the content.
    if (!lines.isEmpty() && lines.constFirst().trimmed().isEmpty())
        lines.removeFirst();
    *content = lines.join(QLatin1Char('\n'));
    return true;
}

std::optional<QString> ExternalEditor::edit(const QString &text, QString *error)
{
    // VISUAL takes precedence over EDITOR, and a value made only of spaces counts as unset.
    QString editor = qEnvironmentVariable("VISUAL");
    if (editor.trimmed().isEmpty())
        editor = qEnvironmentVariable("EDITOR");
    if (editor.trimmed().isEmpty()) {
        *error = QStringLiteral(
            "没有可用的编辑器：请设置环境变量 VISUAL 或 EDITOR，或直接给出正文（TEXT，或用 - 从标准输入读取）");
        return std::nullopt;
    }
    // The folder is created first so that opening the temporary file does not fail on a missing
    // directory; the XXXXXX part is replaced with a unique name.
    QDir().mkpath(AppPath::getTempDir());
    QTemporaryFile file(QDir(AppPath::getTempDir()).filePath(QStringLiteral("note-XXXXXX.md")));
    if (!file.open() || file.write(text.toUtf8()) < 0 || !file.flush()) {
        *error = QStringLiteral("无法写入临时文件：%1").arg(file.errorString());
        return std::nullopt;
    }
    // Closing flushes the file and releases it for the editor. The QTemporaryFile object keeps the
    // name, and the file stays on disk until `file` is destroyed, which happens after it is read
    // back.
    file.close();
    // The editor's value may carry options ("code --wait"), so the shell reads it, as other tools do.
    QProcess process;
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments(
        {QStringLiteral("-c"), editor + QStringLiteral(" \"$1\""), QStringLiteral("sh"), file.fileName()});
    // The editor shares this terminal's output and input, which a terminal editor needs in order
    // to run.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start();
    // There is no timeout. A crash or a non-zero exit returns nothing, and whatever the file holds
    // is ignored.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QStringLiteral("编辑器“%1”没有正常结束，没有作任何修改").arg(editor);
        return std::nullopt;
    }
    QFile saved(file.fileName());
    if (!saved.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法读回编辑后的文件：%1").arg(saved.errorString());
        return std::nullopt;
    }
    // The file is read through a new QFile by its name because `file` is already closed.
    return QString::fromUtf8(saved.readAll());
}

} // namespace CliCommands
