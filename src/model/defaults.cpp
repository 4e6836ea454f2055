/*
 * Puts the model into its start-up state: settings, recent-file slots, part defaults, repeat
 * entries and lookup tables. The order matters in places, since later steps copy or override what
 * earlier ones stored, and the jukebox and keyboard services are called along the way.
 */
#include "defaults.h"

#include "geometry.h"
#include "inifile.h"
#include "linemaps.h"
#include "model.h"
#include "newscore.h"
#include "tables.h"

namespace lumi {

void InitGlobals() {
    Model& m = model();
    SettingsArray& s = m.Settings;

    s[S::PaletteFlag0] = 1;
    SetDefaultFonts();
    for (int i = 1180; i <= 1220; ++i) s[i] = 0;
    m.PlaySpeed = 4;
    s[S::BeamPassesMany] = 1;

    s[S::SnapshotInterval] = 15;
    s[S::KeyboardLayout] = 1;
    s[S::JukeboxMode] = 5;
    s[S::Modified] = 0;
    s[S::KeyboardVolumeFactor] = 1;
    s[S::AccompMetre] = 4;
    s[S::ConverterSpacing] = 2;
    s[S::ConverterVoiceCount] = 1;
    s[S::KeyboardVolume] = 127;
    s[S::KeyboardTempo] = 72;
    s[S::AccompDrumNote] = 47;
    s[S::HideInstrumentNames] = 1;
    for (int c = 0; c <= 15; ++c) s[S::ChannelPan(c)] = 64;

    for (int i = 1; i <= 6; ++i) {
        m.RecentScores[i] = QString::fromUtf8(kEmptySlot);
        m.RecentRecordings[i] = QString::fromUtf8(kEmptySlot);
    }
    for (int i = 0; i <= 4; ++i) m.RecentMenuCaptions[i] = QString::fromUtf8(kEmptySlot);
    s[S::FileHeaderValue] = 0;

    // Covers parts 0 to 16, one more than the 16 voices a staff file may have.
    for (int p = 0; p <= 16; ++p) {
        s[S::PartProgram(p)] = 0;
        s[S::PartLevel(p)] = 110;
        s[S::BeatAccent(p)] = 120;
        s[S::PartWait(p)] = 0;
        s[S::DrumFlag(p)] = 0;
        s[S::StaffGroup(p)] = 0;
    }
    s[S::LastLine] = 15;
    // Must follow the loop above, which would otherwise put these four back to 120. Entries 4 to
    // 16 keep 120.
    s[S::BeatAccent(0)] = 120;
    s[S::BeatAccent(1)] = 100;
    s[S::BeatAccent(2)] = 110;
    s[S::BeatAccent(3)] = 90;
    s[S::Tempo] = 100;

    m.KeyOffsets.fill(0);
    s[S::OctaveRegister] = 0;
    for (int i = 430; i <= 437; ++i) s[i] = 0;
    s[S::BeatsPerBar] = 4;
    s[S::BeatUnit] = 4;
    s[S::VoiceCount] = 1;

    {
        // Marker 0 is a whole-number copy of the settings, so any default it holds must be set
        // above this block. The loop runs to 20, past the 16 filled above; entries 17 to 20 take
        // what the settings contain.
        SettingsRecord& r = m.SettingsMarkers[0];
        r.OwnSettings() = 1;
        r.BeatsPerBar() = toInt32(s[S::BeatsPerBar]);
        r.BeatUnit() = toInt32(s[S::BeatUnit]);
        r.Tempo() = toInt32(s[S::Tempo]);
        r.OctaveRegister() = toInt32(s[S::OctaveRegister]);
        for (int k = 0; k <= 20; ++k) {
            r.BeatAccents(k) = toInt32(s[S::BeatAccent(k)]);
            r.PartPrograms(k) = toInt32(s[S::PartProgram(k)]);
            r.PartWaits(k) = toInt32(s[S::PartWait(k)]);
            r.DrumFlags(k) = toInt32(s[S::DrumFlag(k)]);
            r.PartLevels(k) = toInt32(s[S::PartLevel(k)]);
            r.StaffGroups(k) = toInt32(s[S::StaffGroup(k)]);
        }
    }

    初始化桌面相对坐标();

    for (int a = 0; a <= 8; ++a)
        for (int b = 0; b <= 32; ++b)
            for (int c = 0; c <= 2; ++c)
                for (int d = 1; d <= 16; ++d) {
                    RepeatEntry& e = m.repeatEntry(a, b, c, d);
                    // Uses FirstColumn as it stands now; a later change to it does not reach these
                    // entries. The last index counts from 1, so d = 1 stores 0 and d = 16 stores
                    // 15.
                    e.v[1] = static_cast<int16_t>(m.FirstColumn);
                    e.v[3] = static_cast<int16_t>(d - 1);
                }

    // The jukebox's close handler does nothing while this is still 0.
    services().jukeboxFolderScan();
    // Set only after the folder scan, so the close handler stays idle until the scan has returned.
    s[S::JukeboxStopOnExit] = 1;
    s[S::MarqueeInterval] = 500;
    FillToolbarKeyTable();
    s[S::ScoreKey] = 2;
    FillSymbolTables();
    services().keyboardDefaults();
    预定1();
}

}  // namespace lumi
