/*
 * Sets the process-wide default locale first and then loads the toolkit's texts, so dates and
 * numbers follow Polish rules even when no translation is found.
 */
#include "views/theme/PolishLocale.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace welmora::views {

bool installPolishLocale(QApplication& app)
{
    const QLocale polish(QLocale::Polish, QLocale::Poland);
    QLocale::setDefault(polish);
    auto* translator = new QTranslator(&app);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(polish, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        delete translator;
        return false;
    }
    // Installing does not take ownership; app, as the parent, deletes the translator.
    QApplication::installTranslator(translator);
    return true;
}

}  // namespace welmora::views
