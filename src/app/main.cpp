// The editor's entry point: the start routine, then the main window's message loop.
#include <QApplication>

#include <malloc.h>

#include "mainwindow.h"
#include "quitsignals.h"
#include "startroutine.h"
#include "timing.h"
#include "uiguard.h"
#include "editing/filecommands.h"
#include "platform/qtdialogs.h"
#include "platform/help.h"
#include "platform/qtprompts.h"
#include "desktopservices.h"
#include "texts/about.h"
#include "texts/qttranslations.h"

using namespace lumi;

int main(int argc, char** argv) {
    startTiming();
    // A fixed threshold for taking large blocks straight from the system: by
    // default it climbs to the size of the largest block freed, after which
    // the start's big short-lived buffers (the atlas before it turns grey,
    // the soundfont's parse) stay in the heap when freed, 20 MB for as long
    // as the editor runs.  Freed, such blocks go back at once.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    GuardedApplication app(argc, argv);
    QuitSignals quitSignals;
    installQtTranslations();
    installDesktopServices();
    setHelp(std::make_shared<DesktopHelp>());
    // The splash: shown before the defaults are set, gone once the window
    // shows; a click closes it sooner.
    auto splash = std::make_unique<frmAbout>();
    splash->Form_Load();
    splash->show();
    app.processEvents();
    // The window object exists from here on; its controls come with its load.
    Form1 window;
    setDialogs(std::make_shared<QtDialogs>(&window));
    setServices(std::make_shared<MainWindowServices>(&window));
    setMainWindowCloser([&window] { window.close(); });

    StartOptions options;
    options.arguments = app.arguments().mid(1);
    StartRoutine start(window, options);
    const StartResult started = start.run();
    splash.reset();
    if (started == StartResult::Ended) return start.exitCode();
    quitSignals.setStarted([&start] { start.folderLock().release(); });
    const int rc = app.exec();
    setMainWindowCloser({});
    setServices(nullptr);
    return rc;
}
