// lumitool live IN.mjp EVENTS OUT.mjp: what the live converter writes for a
// played sequence, without a keyboard.  EVENTS holds one "ms on|off key
// velocity" line per key event (blank lines and lines starting with "#" are
// skipped); each goes through the same path as a message from a MIDI
// keyboard, on a manual clock set to its time.
#include <QFile>
#include <QTextStream>
#include <cstdio>
#include <memory>

#include "../lumitool.h"
#include "editing/input.h"
#include "midiin/converter.h"
#include "midiin/midiinput.h"
#include "model/linemaps.h"
#include "model/model.h"
#include "model/scorefile.h"
#include "platform/clock.h"
#include "platform/midiin.h"

using namespace lumi;

namespace {

// Replays a text file of key events through the live converter and saves the resulting score. The
// whole event file is parsed into memory first, so a malformed line ends the run before the score
// is loaded. After the load come the line maps, a manual clock, the converter's setup and the
// entry cursor, in that order, and then receiving is switched on. Each event first moves the clock
// to its own time and then goes to the message handler, so timing comes from the file and not from
// the speed of the run.
struct Event {
    int64_t ms;
    bool on;
    int key, velocity;
};

// Stops at the first bad line and returns false. The list may then already hold the earlier
// events, so a caller must not use it after a failure.
bool readEvents(const QString& path, std::vector<Event>* out) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "%s: cannot read\n", path.toLocal8Bit().constData());
        return false;
    }
    QTextStream in(&f);
    int number = 0;
    int64_t last = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // Counted before blank and comment lines are skipped, so the number in an error message
        // matches the line in an editor.
        ++number;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        // Runs of spaces count as one separator. This list hides the file object of the same name
        // for the rest of the loop body.
        const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The flags stay false unless there are exactly four fields, so a line of the wrong length
        // fails the same test as a bad number.
        bool okMs = false, okKey = false, okVel = false;
        Event e{};
        if (f.size() == 4) {
            e.ms = f[0].toLongLong(&okMs);
            e.key = f[2].toInt(&okKey);
            e.velocity = f[3].toInt(&okVel);
        }
        const bool onOff = f.size() == 4 && (f[1] == QLatin1String("on") || f[1] == QLatin1String("off"));
        if (!okMs || !okKey || !okVel || !onOff || e.ms < 0) {
            std::fprintf(stderr, "%s:%d: expected \"ms on|off key velocity\"\n", path.toLocal8Bit().constData(), number);
            return false;
        }
        // Equal times are accepted, which lets the notes of a chord share one time; 500 followed
        // by 499 is refused.
        if (e.ms < last) {
            std::fprintf(stderr, "%s:%d: time goes back from %lld to %lld ms\n", path.toLocal8Bit().constData(), number,
                         static_cast<long long>(last), static_cast<long long>(e.ms));
            return false;
        }
        last = e.ms;
        e.on = f[1] == QLatin1String("on");
        out->push_back(e);
    }
    return true;
}

int live(const QStringList& args) {
    // -1 means "not given", and a negative number on the command line has the same effect.
    int column = -1, row = -1;
    for (int i = 3; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return lumitool::kUsage;
        bool ok = false;
        const int v = args[i + 1].toInt(&ok);
        if (!ok) return lumitool::kUsage;
        if (args[i] == QLatin1String("--column")) column = v;
        else if (args[i] == QLatin1String("--row")) row = v;
        else return lumitool::kUsage;
    }
    std::vector<Event> events;
    if (!readEvents(args[1], &events)) return 1;
    const LoadResult r = LoadMus(args[0]);
    std::fprintf(stderr, "Load %s\n", lumitool::resultName(r));
    // These two results end the run; with any other result it goes on, and the name printed above
    // tells which it was.
    if (r == LoadResult::Failed || r == LoadResult::UnknownVersion) return 1;

    // No window: the repaints the converter asks for are not needed.
    setServices(std::make_shared<ModelServices>());
    BuildLineMaps();
    // The clock starts at 1 and events are set to ms + 1, so an event at 0 ms falls on the
    // starting time and one at 500 ms on 501.
    auto clock = std::make_shared<ManualClock>(1);
    setSystemClock(clock);
    转换乐谱初始化();
    // Either option may stand alone: --column 4 puts the cursor at column 4 in row 0, while --row
    // 2 keeps the current column.
    if (column >= 0 || row >= 0)
        inputWindow().setCursor(column >= 0 ? column : inputWindow().cursorColumn(), row >= 0 ? row : 0);
    setMidiInReceiving(true);

    int dropped = 0;
    for (const Event& e : events) {
        clock->set(e.ms + 1);
        // The bytes a keyboard on channel 1 would send; out-of-range ones are dropped as from a device.
        const unsigned char bytes[3] = {static_cast<unsigned char>(e.on ? 0x90 : 0x80),
                                        static_cast<unsigned char>(std::clamp(e.key, 0, 255)),
                                        static_cast<unsigned char>(std::clamp(e.velocity, 0, 255))};
        // The test uses the unclamped numbers, so key 130 is dropped and not played as some other
        // key. Clamping merely keeps the byte conversions in range.
        const auto msg = (e.key >= 0 && e.key <= 127 && e.velocity >= 0 && e.velocity <= 127)
                             ? packChannelMessage(bytes, 3)
                             : std::nullopt;
        if (!msg) {
            ++dropped;
            continue;
        }
        handleMidiInMessage(*msg);
    }
    setMidiInReceiving(false);
    setSystemClock(nullptr);
    if (dropped) std::fprintf(stderr, "%d events out of range dropped\n", dropped);
    std::fprintf(stderr, "entry cursor: column %d, display row %d\n", inputWindow().cursorColumn(),
                 inputWindow().cursorLine());
    // Dropped events are reported but do not change the exit code, which here depends on the save
    // alone.
    return SaveMus(args[2]) ? 0 : 3;
}

}  // namespace

LUMITOOL_VERB("live", "live IN.mjp EVENTS OUT.mjp [--column N] [--row N]\n"
                      "                   replay \"ms on|off key velocity\" lines through the live converter\n"
                      "                   from the entry position (display row 0, first note column), then save") {
    if (args.size() < 3) return lumitool::kUsage;
    return live(args);
}
