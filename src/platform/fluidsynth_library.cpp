#include "fluidsynth_library.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace lumi {

#define LUMI_FLUIDSYNTH_DEFINE(name) decltype(&::name) name = nullptr;
LUMI_FLUIDSYNTH_FUNCTIONS(LUMI_FLUIDSYNTH_DEFINE)
#undef LUMI_FLUIDSYNTH_DEFINE

namespace {

// The soname of FluidSynth 2, whose header this is built with.
constexpr const char* kLibrary = "libfluidsynth.so.3";

std::mutex g_mutex;
std::string g_name = kLibrary;
enum class State { NotTried, Loaded, Failed } g_state = State::NotTried;
QString g_why;

void forgetFunctions() {
#define LUMI_FLUIDSYNTH_FORGET(name) name = nullptr;
    LUMI_FLUIDSYNTH_FUNCTIONS(LUMI_FLUIDSYNTH_FORGET)
#undef LUMI_FLUIDSYNTH_FORGET
}

// Under g_mutex.  The library stays loaded for the life of the process:
// its threads and callbacks may outlive any one user.
bool load() {
    // Every symbol bound now, on the loading thread, so that no first call
    // pays for its lookup later.
    void* handle = dlopen(g_name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        g_why = QStringLiteral("FluidSynth could not be loaded: ") + QString::fromLocal8Bit(why ? why : g_name.c_str());
        return false;
    }
    bool complete = true;
#define LUMI_FLUIDSYNTH_FIND(name)                                                                      \
    name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));                                 \
    if (!name && complete) {                                                                           \
        complete = false;                                                                              \
        g_why = QStringLiteral("FluidSynth lacks %1: %2").arg(QLatin1String(#name), QString::fromLocal8Bit(g_name.c_str())); \
    }
    LUMI_FLUIDSYNTH_FUNCTIONS(LUMI_FLUIDSYNTH_FIND)
#undef LUMI_FLUIDSYNTH_FIND
    if (!complete) forgetFunctions();
    return complete;
}

}  // namespace

bool loadFluidSynth() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_state == State::NotTried) g_state = load() ? State::Loaded : State::Failed;
    return g_state == State::Loaded;
}

QString whyFluidSynthFailed() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_why;
}

const char* fluidSynthLibraryName() { return kLibrary; }

void setFluidSynthLibraryName(const char* fileName) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_name = fileName;
    g_state = State::NotTried;
    g_why.clear();
    forgetFunctions();
}

}  // namespace lumi
