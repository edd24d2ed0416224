/*
 * Installs Qt's own translations on the application, replacing whatever an earlier call installed.
 */
#include "desktop/QtTranslations.h"

#include "desktop/DesktopLog.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace QtTranslations {

QString install(const QLocale &system)
{
    // The static guarded pointer remembers the translator across calls, so each call removes and
    // deletes the previous one first.
    static QPointer<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QString catalog = QStringLiteral("qtbase");
    auto *translator = new QTranslator(QCoreApplication::instance());
    // The system's language is tried only when it is neither C nor English. Otherwise, or when
    // that load fails, the zh_CN catalog from the same folder is loaded.
    const bool ownLanguage = system.language() != QLocale::C && system.language() != QLocale::English &&
                             translator->load(system, catalog, QStringLiteral("_"), dir);
    if (!ownLanguage && !translator->load(catalog + QStringLiteral("_zh_CN"), dir)) {
        qCWarning(lcDesktop).noquote() << "Qt's texts stay English: no translation in" << dir;
        delete translator;
        return {};
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    qCInfo(lcDesktop).noquote() << "Qt's texts in" << translator->language();
    return translator->language();
}

} // namespace QtTranslations
