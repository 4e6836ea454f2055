// The editor's start: defaults, settings file, a new score, the main window.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

#include "model/defaults.h"
#include "model/inifile.h"
#include "model/messages.h"
#include "model/model.h"
#include "model/newscore.h"
#include "model/scorefile.h"
#include "model/tips.h"
#include "platform/qtprompts.h"

using namespace lumi;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    setPrompts(std::make_shared<QtPrompts>());
    InitMessageTable();
    InitGlobals();
    InitTips();
    Loadini();
    Saveini1();
    Newclear();

    QMainWindow win;
    win.setWindowTitle(model().MessageTable[20]);
    win.resize(1024, 768);
    auto* page = new QLabel;
    page->setAlignment(Qt::AlignCenter);
    win.setCentralWidget(page);
    win.statusBar()->showMessage(QStringLiteral("系統信息：歡迎使用。"));

    const QStringList args = app.arguments();
    if (args.size() > 1) {
        QString path = args[1];
        if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
            path = path.mid(1, path.size() - 2);
        Newclear();
        if (LoadMus(path) != LoadResult::Failed) model().ScoreFileName = path;
    }
    page->setText(model().ScoreFileName.isEmpty() ? model().MessageTable[47] : model().ScoreFileName);
    win.show();
    const int rc = app.exec();
    Saveini();
    return rc;
}
