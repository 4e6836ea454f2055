// The editor's entry point: the start routine, then the main window's message loop.
#include <QApplication>
#include <QAccessible>

#include <dlfcn.h>
#include <malloc.h>

#include <cstring>
#include <thread>
#include <vector>

#include "mainwindow.h"
#include "packedtoolbar.h"
#include "quitsignals.h"
#include "startroutine.h"
#include "timing.h"
#include "uiguard.h"
#include "editing/filecommands.h"
#include "platform/files.h"
#include "platform/qtdialogs.h"
#include "platform/help.h"
#include "platform/midiout.h"
#include "platform/qtprompts.h"
#include "desktopservices.h"
#include "texts/about.h"
#include "texts/qttranslations.h"

using namespace lumi;

namespace {

// Fontconfig reads its configuration and its caches at the first use of a
// font, which was the splash's: 7 to 10 ms on the main thread.  They are read
// meanwhile, while Qt connects to the display, on a thread of their own, and
// the one configuration fontconfig keeps is there when Qt asks.  The library
// is the one Qt's GUI library brought into the process; without it nothing
// is read ahead.
std::thread readFontConfiguration() {
    using Init = int (*)();
    const auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit"));
    return init ? std::thread(init) : std::thread();
}

}  // namespace

int main(int argc, char** argv) {
    startTiming();
    // A fixed threshold for taking large blocks straight from the system: by
    // default it climbs to the size of the largest block freed, after which
    // the start's big short-lived buffers (the atlas before it turns grey,
    // the soundfont's parse) stay in the heap when freed, 20 MB for as long
    // as the editor runs.  Freed, such blocks go back at once.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    std::thread fontConfiguration = readFontConfiguration();
    // The arguments are the score to open, each exactly as given and with its
    // bytes kept (a name from a Windows-era archive need not be UTF-8).  Qt
    // would take an argument that looks like one of its own options out of
    // argv ("-reverse" mirrors the window) and turn the rest into text it
    // cannot give back, so it sees only what comes before a "--".
    std::vector<char*> qtArgv{argv[0]};
    QStringList scoreArguments;
    int firstScore = 1;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--") == 0) {
            qtArgv.assign(argv, argv + i);
            firstScore = i + 1;
            break;
        }
    for (int i = firstScore; i < argc; ++i) scoreArguments << decodeFileName(QByteArray(argv[i]));
    int qtArgc = static_cast<int>(qtArgv.size());
    qtArgv.push_back(nullptr);
    GuardedApplication app(qtArgc, qtArgv.data());
    phaseMark("application made");
    // The accessibility bridge is made at the first accessible change, the
    // splash's first text, and it asks the session bus from a thread it
    // starts.  It is made now, before the synthesizer's thread begins: that
    // thread's library load holds the loader's lock, which a new thread
    // waits for, and with no session bus to find, the bus is looked for by a
    // fork, which costs more once the soundfont is in the address space.
    // Made later, it held up the splash by 10 ms.
    QAccessible::isActive();
    phaseMark("accessibility");
    // The synthesizer, its library and its soundfont take a good share of the
    // start: they are made meanwhile, and the output opened at the start
    // takes them over.  Not before the application is made: the library's
    // load would hold up the loading of Qt's platform plugin.
    if (defaultMidiOutIsFluidSynth()) FluidSynthOut::prepareAtStart();
    phaseMark("prepare started");
    shareToolBarExtensionIcons();
    phaseMark("app");
    QuitSignals quitSignals;
    installQtTranslations();
    installDesktopServices();
    phaseMark("services");
    // Before the splash's first font.
    if (fontConfiguration.joinable()) fontConfiguration.join();
    phaseMark("font configuration");
    // The splash: shown before the defaults are set, gone once the window
    // shows; a click closes it sooner.
    auto splash = std::make_unique<frmAbout>();
    splash->Form_Load();
    phaseMark("splash loaded");
    splash->show();
    phaseMark("splash shown");
    app.processEvents();
    phaseMark("splash painted");
    // The window object exists from here on; its controls come with its load.
    Form1 window;
    phaseMark("Form1 made");
    setDialogs(std::make_shared<QtDialogs>(&window));
    setServices(std::make_shared<MainWindowServices>(&window));
    setMainWindowCloser([&window] { window.close(); });

    StartOptions options;
    // Made absolute here, while the name is still the bytes it was given as.
    if (const QString score = commandLineScorePath(scoreArguments); !score.isEmpty())
        options.arguments = {absoluteFileName(score)};
    StartRoutine start(window, options);
    const StartResult started = start.run();
    phaseMark("start run");
    splash.reset();
    if (started == StartResult::Ended) return start.exitCode();
    quitSignals.setStarted([&start] { start.folderLock().release(); });
    const int rc = app.exec();
    setMainWindowCloser({});
    setServices(nullptr);
    return rc;
}
