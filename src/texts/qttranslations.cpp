/*
 * Finds Qt's base translation file, loads it and keeps at most one translator installed.
 */
#include "qttranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace lumi {

QString qtTranslationsFile() {
    return QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath)).filePath(QStringLiteral("qtbase_zh_TW.qm"));
}

bool installQtTranslations() {
    static QTranslator* installed = nullptr;
    if (installed) return true;
    // Runs before loading, so the default locale changes even when false is returned.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan));
    auto* t = new QTranslator(QCoreApplication::instance());
    if (!t->load(qtTranslationsFile()) || !QCoreApplication::installTranslator(t)) {
        delete t;
        return false;
    }
    // Set only on success, so a failed call can be repeated.
    installed = t;
    return true;
}

}  // namespace lumi
