#include "timing.h"

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace lumi {

static QElapsedTimer& mainTimer() {
    static QElapsedTimer t;
    return t;
}

void startTiming() { mainTimer().start(); }

double msSinceExec() {
    QFile f(QStringLiteral("/proc/self/stat"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray stat = f.readAll();
    // The command name may hold blanks; the fields after it start past the last ')'.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0) return -1;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // Field 22 of the whole line (starttime, clock ticks since boot) is the 20th after the name.
    if (fields.size() < 20) return -1;
    const double startTicks = fields[19].toDouble();
    timespec now{};
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
    const double nowMs = now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
    return nowMs - startTicks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void pagePainted() {
    static bool reported = false;
    if (reported) return;
    reported = true;
    const QByteArray how = qgetenv("LUMISCORE_TIMING");
    if (how != "1" && how != "exit" && how != "phases") return;
    std::fprintf(stderr, "lumiscore: first paint %.0f ms after exec (%lld ms after main)\n", msSinceExec(),
                 static_cast<long long>(mainTimer().isValid() ? mainTimer().elapsed() : -1));
    if (how != "1") ::_exit(0);
}

}  // namespace lumi
namespace lumi {

void phaseMark(const char* what) {
    static const bool on = qgetenv("LUMISCORE_TIMING") == "phases";
    if (!on) return;
    // The calling thread's own CPU time beside the wall clock: a phase whose
    // wall time is well over its CPU time waits, for a worker or the system.
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    std::fprintf(stderr, "lumiscore: %-20s %6.1f ms after main (cpu %.1f)\n", what, mainTimer().nsecsElapsed() / 1e6,
                 cpu.tv_sec * 1e3 + cpu.tv_nsec / 1e6);
}

}  // namespace lumi
