// Qt's own texts (the standard buttons, the file, print and colour dialogs)
// in the script of the interface: Qt's translations in traditional Chinese.
#pragma once

#include <QString>

namespace lumi {

// The file the translations are read from (Qt's translations folder).
QString qtTranslationsFile();
// Installs Qt's traditional-Chinese translations into the running
// application and makes Taiwan's Chinese the default locale; false when the
// translations are not installed (the dialogs then speak English).
bool installQtTranslations();

}  // namespace lumi
