// Developer tool: reads and writes score files without a window, for tests
// and for looking at what a file holds.
#include <QCoreApplication>
#include <QFile>
#include <cstdio>

#include "model/defaults.h"
#include "model/dump.h"
#include "model/messages.h"
#include "model/model.h"
#include "model/newscore.h"
#include "model/scorefile.h"
#include "model/tips.h"
#include "platform/prompts.h"

using namespace lumi;

static int usage() {
    std::fprintf(stderr,
                 "usage: lumitool resave IN OUT    read a score file, write it in the current version\n"
                 "       lumitool dump IN          print the model after reading a score file\n"
                 "       lumitool newscore OUT     save a new empty score\n");
    return 2;
}

static const char* resultName(LoadResult r) {
    switch (r) {
        case LoadResult::Loaded: return "loaded";
        case LoadResult::Partial: return "partial";
        case LoadResult::Failed: return "failed";
        case LoadResult::UnknownVersion: return "unknown-version";
    }
    return "?";
}

// The program's start, as far as the model goes: defaults, then a new score.
static void startModel() {
    InitMessageTable();
    InitGlobals();
    InitTips();
    Newclear();
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) return usage();
    const QString cmd = args[1];
    startModel();
    if (cmd == QLatin1String("dump") && args.size() == 3) {
        const LoadResult r = LoadMus(args[2]);
        std::printf("Load %s\n", resultName(r));
        const QByteArray d = dumpModel();
        std::fwrite(d.constData(), 1, static_cast<size_t>(d.size()), stdout);
        return r == LoadResult::Loaded ? 0 : 1;
    }
    if (cmd == QLatin1String("resave") && args.size() == 4) {
        const LoadResult r = LoadMus(args[2]);
        std::fprintf(stderr, "Load %s\n", resultName(r));
        if (r == LoadResult::UnknownVersion || r == LoadResult::Failed) return 1;
        return SaveMus(args[3]) ? (r == LoadResult::Loaded ? 0 : 1) : 3;
    }
    if (cmd == QLatin1String("newscore") && args.size() == 3) {
        return SaveMus(args[2]) ? 0 : 3;
    }
    return usage();
}
