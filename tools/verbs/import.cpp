// lumitool import: a Standard MIDI File into a score file, with the options
// of the import window given on the command line.
#include <cstdio>

#include "../lumitool.h"
#include "midiin/midiimport.h"
#include "model/keys.h"
#include "model/model.h"
#include "model/scorefile.h"
#include "platform/prompts.h"

using namespace lumi;
using lumitool::kUsage;

namespace {

struct CommandLineOptions : MidiImportWindows {
    QString key, metre;
    int startBeat = 0;
    void showOptions() override {
        MidiOptionsForm form;
        form.load();
        if (!key.isEmpty()) form.pickKey(key);
        if (!metre.isEmpty()) {
            const QStringList nd = metre.split(QLatin1Char('/'));
            MidiImportOptions& o = midiImport().options;
            // The verb has already checked the form N/D, so "6/8" arrives here as 6 and 8.
            o.ImportMetreTop = static_cast<uint8_t>(nd.value(0).toInt());
            o.ImportMetreBottom = static_cast<uint8_t>(nd.value(1).toInt());
        }
        // Zero doubles as "not given", so --start-beat 0 leaves the option untouched. The cast
        // loses nothing because the parser accepts at most 255.
        if (startBeat > 0) midiImport().options.ImportStartBeat = static_cast<uint8_t>(startBeat);
    }
};

// Answers Ok whatever buttons a box offers, so a question cannot stall the run. The text goes to
// stderr, apart from the report on stdout.
struct BoxesToStderr : Prompts {
    PromptAnswer ask(const QString& text, const QString&, PromptButtons, PromptIcon, int) override {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        return PromptAnswer::Ok;
    }
};

}  // namespace

LUMITOOL_VERB("import", "import IN.mid OUT.mjp [--key K --metre N/D --start-beat B --voices a,b,...]\n"
                        "                   import a Standard MIDI File as a score (K: C D bD E bE F #F G bG A bA B bB;\n"
                        "                   --voices: the tracks, counted from 1, that become the parts)") {
    if (args.size() < 2) return kUsage;
    auto options = std::make_shared<CommandLineOptions>();
    std::vector<int> voices;
    for (int i = 2; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return kUsage;
        const QString& name = args[i];
        const QString& value = args[i + 1];
        if (name == QLatin1String("--key")) {
            if (!MidiOptionsForm::keyItems().contains(value)) return kUsage;
            options->key = value;
        } else if (name == QLatin1String("--metre")) {
            const QStringList nd = value.split(QLatin1Char('/'));
            bool a = false, b = false;
            // toInt gives 0 for text that is not a number, so "x/4", "3/0", "3" and "3/4/4" all
            // end in the usage message.
            if (nd.size() != 2 || nd[0].toInt(&a) <= 0 || nd[1].toInt(&b) <= 0 || !a || !b) return kUsage;
            options->metre = value;
        } else if (name == QLatin1String("--start-beat")) {
            bool ok = false;
            options->startBeat = value.toInt(&ok);
            if (!ok || options->startBeat < 0 || options->startBeat > 255) return kUsage;
        } else if (name == QLatin1String("--voices")) {
            // The order given is kept, and a repeated --voices adds to the list. An empty piece,
            // as in "1,,2", fails the number check.
            for (const QString& v : value.split(QLatin1Char(','))) {
                bool ok = false;
                const int t = v.toInt(&ok);
                if (!ok || t < 1) return kUsage;
                voices.push_back(t);
            }
        } else {
            return kUsage;
        }
    }
    setPrompts(std::make_shared<BoxesToStderr>());
    // The voice choice is read after the reset, so it is set from the options step.
    struct WithVoices : MidiImportWindows {
        std::shared_ptr<CommandLineOptions> inner;
        std::vector<int> voices;
        void showOptions() override {
            inner->showOptions();
            midiImport().VoiceTracks = voices;
        }
    };
    auto both = std::make_shared<WithVoices>();
    both->inner = options;
    both->voices = voices;
    // The hook is global, so it has to be in place before the import and is taken out again right
    // after it, on success and failure alike.
    setMidiImportWindows(both);

    const MidiImportOutcome out = ImportMidiFile(args[0]);
    std::printf("%s\n", out.read.report.toUtf8().constData());
    setMidiImportWindows(nullptr);
    // The report is already printed here, so a failed import still explains itself. Nothing is
    // saved in that case.
    if (!out.placed) return 2;
    const MidiImportState& s = midiImport();
    std::printf("voices:");
    for (int t : s.VoiceSourceTracks) std::printf(" %d", t);
    std::printf("\nkey %s, metre %d/%d, tempo %d\n", KeyCodeToText(s.ImportKey).toUtf8().constData(),
                model().Settings.whole(S::BeatsPerBar), model().Settings.whole(S::BeatUnit),
                model().Settings.whole(S::Tempo));
    return SaveMus(args[1]) ? 0 : 3;
}
