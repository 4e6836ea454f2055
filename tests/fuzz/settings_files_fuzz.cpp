// Fuzz target of the settings and list files in the program folder: the
// first byte picks the file, the rest is its contents.  Whatever they hold,
// reading never crashes or hangs, and where the program writes the file, what
// it wrote reads back to the same values (and saves to the same bytes).
#include "fuzz_support.h"

#include "instruments/keyboard.h"
#include "instruments/recording.h"
#include "midiin/midiinput.h"
#include "model/inifile.h"
#include "texts/weblinks.h"

#include <QFileInfo>
#include <QStringList>

using namespace lumi;

namespace {

constexpr const char* kTarget = "settings files";

// Read, save, read the saved file, save again: the same bytes.
template <typename Load, typename Save>
void stable(const QString& name, Load load, Save save) {
    load();
    save();
    const QByteArray first = fuzz::contents(name);
    load();
    save();
    if (fuzz::contents(name) != first) fuzz::broken(kTarget, qPrintable(name + QStringLiteral(" saves to other bytes")));
}

// A recent list: read, a path put on top (which writes the file), then
// another.  Reading the file the first put wrote and putting the second path
// on top writes the same bytes as going on from what was in memory.
template <typename Load, typename PutOnTop>
void recentList(const QString& name, OffsetArray<QString, 1, 6>& list, Load load, PutOnTop putOnTop) {
    load();
    putOnTop(fuzz::folder() + QStringLiteral("first.mjp"));
    const QByteArray written = fuzz::contents(name);
    putOnTop(fuzz::folder() + QStringLiteral("second.mjp"));
    const QByteArray fromMemory = fuzz::contents(name);
    fuzz::put(name, written);
    for (int i = 1; i <= 6; ++i) list[i].clear();
    load();
    putOnTop(fuzz::folder() + QStringLiteral("second.mjp"));
    if (fuzz::contents(name) != fromMemory) fuzz::broken(kTarget, qPrintable(name + QStringLiteral(" reads back to other entries")));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    (void)fuzz::folder();
    const QByteArray body = fuzz::bytesOf(data + 1, size - 1);
    fuzz::freshScore();
    switch (data[0] % 7) {
        case 0:
            fuzz::put(QStringLiteral("musj.ini"), body);
            stable(QStringLiteral("musj.ini"), Loadini, Saveini);
            break;
        case 1:
            fuzz::put(QStringLiteral("savefilej.ini"), body);
            recentList(QStringLiteral("savefilej.ini"), model().RecentScores, Savefilelist, Savefilechange);
            break;
        case 2:
            fuzz::put(QStringLiteral("dzqj.ini"), body);
            stable(QStringLiteral("dzqj.ini"), loadinidzq, saveinidzq);
            break;
        case 3: {
            const QString name = QFileInfo(layoutPath(1)).fileName();
            fuzz::put(name, body);
            stable(name, [] { loadLayoutFile(1); }, [] { saveLayoutFile(1); });
            break;
        }
        case 4:
            fuzz::put(QStringLiteral("savefil2j.ini"), body);
            recentList(QStringLiteral("savefil2j.ini"), model().RecentRecordings, loadfilelistdzq, savefilechange2);
            break;
        case 5: {
            // The file names the device by its place in the system's list,
            // and the program saves the name the system gives that place.
            fuzz::put(QStringLiteral("MidiPort.ini"), body);
            auto load = [] {
                resetMidiInDevice();
                LoadMidiIni();
            };
            auto save = [] {
                const MidiInDeviceState& read = midiInDevice();
                QStringList devices;
                if (read.MidiInDeviceIndex >= 0 && read.MidiInDeviceIndex <= 255) {
                    for (int i = 0; i < read.MidiInDeviceIndex; ++i) devices << QString();
                    devices << read.MidiInDeviceName;
                }
                SaveMidiIni(devices);
            };
            stable(QStringLiteral("MidiPort.ini"), load, save);
            break;
        }
        default:
            // Read only: the program never writes it.
            fuzz::put(QStringLiteral("weblinks.ini"), body);
            LoadWebLinks();
            break;
    }
    return 0;
}
