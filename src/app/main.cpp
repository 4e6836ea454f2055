// The editor's entry point: the start routine, then the main window's message loop.
#include <QApplication>

#include "mainwindow.h"
#include "startroutine.h"
#include "timing.h"
#include "uiguard.h"
#include "editing/filecommands.h"
#include "platform/qtdialogs.h"
#include "platform/qtprompts.h"

using namespace lumi;

int main(int argc, char** argv) {
    startTiming();
    GuardedApplication app(argc, argv);
    setPrompts(std::make_shared<QtPrompts>());
    // The window object exists from here on; its controls come with its load.
    Form1 window;
    setDialogs(std::make_shared<QtDialogs>(&window));
    setServices(std::make_shared<MainWindowServices>(&window));
    setMainWindowCloser([&window] { window.close(); });

    StartOptions options;
    options.arguments = app.arguments().mid(1);
    StartRoutine start(window, options);
    if (start.run() == StartResult::Ended) return start.exitCode();
    const int rc = app.exec();
    setMainWindowCloser({});
    setServices(nullptr);
    return rc;
}
