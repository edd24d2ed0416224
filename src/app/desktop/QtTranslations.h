#pragma once

#include <QLocale>
#include <QString>

// Qt's own texts (standard buttons, the text fields' context menu, the file dialog) in the language of
// the system, or in Simplified Chinese, the language of every other text of the window.
namespace QtTranslations {

// Installs Qt's translation of its texts for `system` on the application, replacing one installed
// before: the system's own language when Qt ships a translation for it, and Simplified Chinese when it
// ships none, or the system speaks English or has no language (the "C" locale of a bare system),
// because English there is rarely a choice and the window's own texts are all Chinese. Returns the
// language installed ("zh_CN", "de_DE", …), empty when not even the Chinese translation is found.
QString install(const QLocale &system = QLocale::system());

} // namespace QtTranslations
