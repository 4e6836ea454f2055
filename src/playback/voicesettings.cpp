/*
 * Edits tempo, metre, accents and the parts' sounds at the change points of a score, with the live
 * Settings as the working copy. setSlider loads a point's record into them, put writes each change
 * there and notes it per point in edits_, and queryUnload has storeEdits copy just the noted
 * values into the records. apply instead stores the complete working copy at the current point.
 * load has to run first, since it empties the edits and sets the slider's range.
 */
#include "voicesettings.h"

#include "channels.h"
#include "gm_names.h"
#include "midiport.h"
#include "model/model.h"
#include "platform/midiout.h"

#include <algorithm>

namespace lumi {

namespace {

SettingsArray& settings() { return model().Settings; }

// The Settings a change point holds, each with its field in a settings record.
const std::map<int, int>& pointFields() {
    // Built once. Each table takes 21 consecutive record fields: accents 6 to 26, programs 27 to
    // 47, waits 48 to 68, drum flags 69 to 89, levels 90 to 110 and staff groups 111 to 131.
    static const std::map<int, int> fields = [] {
        std::map<int, int> f;
        for (int p = 0; p <= 20; ++p) {
            f[S::BeatAccent(p)] = 6 + p;
            f[S::PartProgram(p)] = 27 + p;
            f[S::PartWait(p)] = 48 + p;
            f[S::DrumFlag(p)] = 69 + p;
            f[S::PartLevel(p)] = 90 + p;
            f[VS::StaffGroup0 + p] = 111 + p;
        }
        f[S::BeatsPerBar] = 2;
        f[S::BeatUnit] = 3;
        f[S::Tempo] = 4;
        // Entry 20 of the program table lies on the register: the register wins.
        f[S::OctaveRegister] = 5;
        return f;
    }();
    return fields;
}

void reopen() {
    CloseMidiOut();
    OpenMidiOut();
}

}  // namespace

float VoiceSettings::get(int i) const { return settings()[i]; }

int VoiceSettings::whole(int i) const { return toInt32(get(i)); }

void VoiceSettings::put(int i, int v) {
    const float value = static_cast<float>(v);
    // The comparison must come before the write below. Putting back the value already shown is no
    // edit, but going from 100 to 120 and back to 100 leaves 100 noted. Settings outside
    // pointFields, such as the selected part, are written without being noted.
    if (pointFields().count(i) && get(i) != value) edits_[slider_][i] = v;
    settings()[i] = value;
}

bool VoiceSettings::isDrum(int part) const { return whole(S::DrumFlag(part)) == 1; }

// The window auditions a percussion part's sound as soon as it is chosen.
void VoiceSettings::readyDrums() const {
    for (int p = 0; p <= 15; ++p)
        if (isDrum(p)) {
            // One percussion part is enough to need the sounds, so the search ends at the first.
            midiOut().readyPercussion();
            return;
        }
}

// The entry a part's program names, or empty when it lies outside the list.
QString VoiceSettings::entryName(int part) const {
    const int program = whole(S::PartProgram(part));
    const QStringList list = isDrum(part) ? percussionList() : instrumentList();
    // Percussion programs are key numbers and the list begins at key 35: program 38 is entry 3.
    const int index = isDrum(part) ? program - 35 : program;
    return index >= 0 && index < list.size() ? list.at(index) : QString();
}

// Each change point keeps the values the user changed while it was shown,
// and nothing else: a point the user did not touch stays as it was.
void VoiceSettings::storeEdits() {
    for (const auto& [k, changes] : edits_) {
        if (k < 0 || k > kMarkerLast) continue;
        SettingsRecord& r = model().SettingsMarkers[k];
        // Changes at a point without settings of its own wait for "生效".
        if (r.OwnSettings() != 1) continue;
        // The lookup with at cannot fail, because put notes only settings that pointFields
        // contains.
        for (const auto& [i, v] : changes) r.f[static_cast<size_t>(pointFields().at(i))] = v;
    }
    // Everything noted is dropped here, including changes at the points skipped above.
    edits_.clear();
}

void VoiceSettings::storeRecord(int k) {
    if (k < 0 || k > kMarkerLast) return;
    const SettingsArray& s = settings();
    SettingsRecord& r = model().SettingsMarkers[k];
    // Marks the point as having settings of its own, which loadRecord, previous, next and
    // storeEdits all test for.
    r.OwnSettings() = 1;
    r.BeatsPerBar() = s.whole(S::BeatsPerBar);
    r.BeatUnit() = s.whole(S::BeatUnit);
    r.Tempo() = s.whole(S::Tempo);
    r.OctaveRegister() = s.whole(S::OctaveRegister);
    for (int p = 0; p <= 20; ++p) {
        r.BeatAccents(p) = s.whole(S::BeatAccent(p));
        r.PartPrograms(p) = s.whole(S::PartProgram(p));
        r.DrumFlags(p) = s.whole(S::DrumFlag(p));
        r.PartWaits(p) = s.whole(S::PartWait(p));
        r.PartLevels(p) = s.whole(S::PartLevel(p));
        r.StaffGroups(p) = s.whole(VS::StaffGroup0 + p);
    }
}

bool VoiceSettings::loadRecord(int k) {
    if (k < 0 || k > kMarkerLast) return false;
    SettingsRecord& r = model().SettingsMarkers[k];
    // A point without its own settings leaves the working copy untouched, so the values shown
    // before stay on display.
    if (r.OwnSettings() != 1) return false;
    SettingsArray& s = settings();
    // Written straight into the settings rather than through put, so that loading a record is not
    // noted as the user's edit. Staff groups are not copied; the settings keep the ones they have.
    s[S::BeatsPerBar] = static_cast<float>(r.BeatsPerBar());
    s[S::BeatUnit] = static_cast<float>(r.BeatUnit());
    s[S::Tempo] = static_cast<float>(r.Tempo());
    s[S::OctaveRegister] = static_cast<float>(r.OctaveRegister());
    for (int p = 0; p <= 20; ++p) {
        s[S::BeatAccent(p)] = static_cast<float>(r.BeatAccents(p));
        s[S::PartProgram(p)] = static_cast<float>(r.PartPrograms(p));
        s[S::DrumFlag(p)] = static_cast<float>(r.DrumFlags(p));
        s[S::PartWait(p)] = static_cast<float>(r.PartWaits(p));
        s[S::PartLevel(p)] = static_cast<float>(r.PartLevels(p));
    }
    // Entry 20 of the program table lies on the register: the record's register wins.
    s[S::OctaveRegister] = static_cast<float>(r.OctaveRegister());
    return true;
}

void VoiceSettings::load() {
    applied_ = false;
    // Edits are keyed by slider position, so those from an earlier opening must go before this one
    // begins.
    edits_.clear();
    // A marker count beyond the record table is cut to kMarkerLast, and a negative one to 0, which
    // leaves only point 0.
    sliderMax_ = std::clamp(whole(S::MarkerCount), 0, kMarkerLast);
    slider_ = 0;
    setSlider(0);
    readyDrums();
}

void VoiceSettings::setSlider(int k) {
    slider_ = std::clamp(k, 0, sliderMax_);
    loadRecord(slider_);
    // The window always opens, and refills, editing part 0.
    put(VS::ListSelecting, 1);
    selectPart(0);
    put(VS::ListSelecting, 0);
}

VoiceRowView VoiceSettings::row(int part) const {
    VoiceRowView v;
    // A part outside 0..15 gets the default view, with no settings read for it.
    if (part < 0 || part > 15) return v;
    // Parts count from 0: with a voice count of 4, rows 0 to 3 are enabled.
    v.enabled = part < whole(S::VoiceCount);
    v.kindText = isDrum(part) ? QStringLiteral("打擊樂器") : QStringLiteral("普通樂器");
    v.modeText = QStringLiteral("演奏方式 ") + QString::number(whole(S::PartWait(part)));
    v.nameText = entryName(part);
    v.level = whole(S::PartLevel(part));
    v.group = whole(VS::StaffGroup0 + part);
    return v;
}

bool VoiceSettings::accentEnabled(int beat) const { return beat < whole(S::BeatsPerBar); }
int VoiceSettings::accent(int beat) const { return beat >= 0 && beat <= 20 ? whole(S::BeatAccent(beat)) : 0; }
int VoiceSettings::tempo() const { return whole(S::Tempo); }
int VoiceSettings::octave() const { return whole(S::OctaveRegister); }
int VoiceSettings::beatsPerBar() const { return whole(S::BeatsPerBar); }
int VoiceSettings::beatUnit() const { return whole(S::BeatUnit); }
// The box shows the opposite of the stored flag: 0 is checked. setGroupBarsNotJoined inverts it
// the same way when writing.
bool VoiceSettings::groupBarsNotJoinedChecked() const { return whole(S::GroupBarsNotJoined) == 0; }
int VoiceSettings::selectedPart() const { return std::clamp(whole(S::SelectedVoice), 0, 15); }
VoiceList VoiceSettings::activeList() const { return list_; }
int VoiceSettings::listSelection() const { return selection_; }

void VoiceSettings::selectEntry(int part) {
    const int program = whole(S::PartProgram(part));
    if (isDrum(part)) {
        list_ = VoiceList::Drums;
        // Keys 35..81 become list rows 0..46; a program outside them selects nothing, as -1.
        selection_ = program >= 35 && program <= 81 ? program - 35 : -1;
    } else {
        list_ = VoiceList::Instruments;
        selection_ = program >= 0 && program <= 127 ? program : -1;
    }
}

void VoiceSettings::selectPart(int part) {
    if (part < 0 || part > 15) return;
    put(S::SelectedVoice, part);
    selectEntry(part);
}

void VoiceSettings::chooseInstrument(int index) {
    if (index < 0 || index > 127) return;
    put(S::PartProgram(selectedPart()), index);
    selection_ = index;
    if (whole(VS::ListSelecting) == 1) return;
    // Reopening the port first cuts off the note of the previous audition, since no note-off is
    // sent for it.
    reopen();
    // The program change must precede the note. Both go to MIDI channel 2: 0xC1 selects the
    // instrument, and 0x91 strikes key 60 (middle C) at velocity 110.
    midiOut().shortMsg(shortMessage(0xC1, static_cast<unsigned>(index)));
    midiOut().shortMsg(shortMessage(0x91, 60, 110));
}

void VoiceSettings::chooseDrum(int index) {
    if (index < 0 || index > 46) return;
    // The 47 list rows map to keys 35..81, so row 3 stores 38.
    const int key = 35 + index;
    put(S::PartProgram(selectedPart()), key);
    selection_ = index;
    reopen();
    midiOut().shortMsg(shortMessage(0xC9, static_cast<unsigned>(key)));
    // On the percussion channel the key itself picks the drum, so the chosen key is played rather
    // than a fixed pitch.
    midiOut().shortMsg(shortMessage(0x99, static_cast<unsigned>(key), 110));
}

void VoiceSettings::toggleKind(int part) {
    if (part < 0 || part > 15) return;
    const bool nowDrum = !isDrum(part);
    put(S::DrumFlag(part), nowDrum ? 1 : 0);
    if (nowDrum) {
        put(S::PartWait(part), 0);
    } else {
        put(S::PartProgram(part), 0);
        // With all sixteen channels in use the tenth part stays on the percussion channel.
        if (whole(S::VoiceCount) == 16) {
            // This also applies when part 9 is the one being toggled: with sixteen parts its flag
            // goes to 0 and straight back to 1, and the loop below then sets its program to 35.
            put(S::DrumFlag(9), 1);
            put(S::PartWait(9), 0);
        }
    }
    // Toggling any part gives every percussion part the first drum sound.
    for (int p = 0; p <= 15; ++p)
        if (isDrum(p)) put(S::PartProgram(p), 35);
    readyDrums();
    // The loop may have changed the selected part's program even when another part was toggled, so
    // its list and row are worked out again.
    selectEntry(selectedPart());
}

void VoiceSettings::toggleMode(int part) {
    // Percussion parts are refused, which keeps the wait of 0 that toggleKind gave them.
    if (part < 0 || part > 15 || isDrum(part)) return;
    put(S::PartWait(part), 1 - whole(S::PartWait(part)));
}

// A part holds one group number, shown as three boxes. Unchecking clears it only if that box's
// group is the current one: with group 2 stored, unchecking 1 changes nothing.
void VoiceSettings::setGroup(int part, int group, bool checked) {
    if (part < 0 || part > 15 || group < 1 || group > 3) return;
    if (checked)
        put(VS::StaffGroup0 + part, group);
    else if (whole(VS::StaffGroup0 + part) == group)
        put(VS::StaffGroup0 + part, 0);
}

void VoiceSettings::setGroupBarsNotJoined(bool checked) { put(S::GroupBarsNotJoined, checked ? 0 : 1); }
void VoiceSettings::setAccent(int beat, int value) {
    if (beat >= 0 && beat <= 15) put(S::BeatAccent(beat), std::clamp(value, 0, 120));
}
void VoiceSettings::setLevel(int part, int value) {
    if (part >= 0 && part <= 15) put(S::PartLevel(part), std::clamp(value, 0, 120));
}
void VoiceSettings::setTempo(int value) { put(S::Tempo, std::clamp(value, 20, 600)); }
void VoiceSettings::setOctave(int value) { put(S::OctaveRegister, std::clamp(value, -3, 3)); }
void VoiceSettings::setBeatsPerBar(int value) { put(S::BeatsPerBar, std::clamp(value, 1, 16)); }
void VoiceSettings::setBeatUnit(int value) { put(S::BeatUnit, std::clamp(value, 1, 16)); }
void VoiceSettings::silence() { ResetMidiOut(); }

void VoiceSettings::apply() {
    storeRecord(slider_);
    // The full record already holds this point's changes, so its noted edits are no longer needed.
    edits_.erase(slider_);
    // From here on queryUnload skips storeEdits, for edits noted at other points as well.
    applied_ = true;
}

void VoiceSettings::clear() {
    // Point 0 cannot be cleared; it is the one the window returns to after clearing another.
    if (slider_ == 0) return;
    // Only the mark is removed: the record's other fields keep their values, but loadRecord no
    // longer reads them.
    model().SettingsMarkers[slider_].OwnSettings() = 0;
    setSlider(0);
}

void VoiceSettings::previous() {
    // Points without settings of their own are passed over; if none qualifies, the slider and the
    // working copy stay as they are.
    for (int k = slider_ - 1; k >= 0; --k)
        if (model().SettingsMarkers[k].OwnSettings() == 1) {
            setSlider(k);
            return;
        }
}

void VoiceSettings::next() {
    for (int k = slider_ + 1; k <= sliderMax_; ++k)
        if (model().SettingsMarkers[k].OwnSettings() == 1) {
            setSlider(k);
            return;
        }
}

bool VoiceSettings::queryUnload() {
    if (!applied_) {
        storeEdits();
        // A repeated query does not store again until load resets the flag.
        applied_ = true;
    }
    SendProgramChanges(1);
    // When the program is exiting, the answer is false and the port is not reopened.
    if (whole(S::ExitRequested) == 1) return false;
    reopen();
    return whole(S::OptimiseMemory) == 0;
}

VoiceSettingsTexts SetVoiceSettingsTexts() {
    VoiceSettingsTexts t;
    t.caption = QStringLiteral("設   置  與  信  息");
    t.check4 = QStringLiteral("同音組小節線不相連");
    t.command7 = QStringLiteral("向右");
    t.command6 = QStringLiteral("向左");
    t.command5 = QStringLiteral("清除");
    t.command3 = QStringLiteral("生效");
    // Labels count from 1 while the code counts parts from 0, so part 0 is shown as 1.
    for (int i = 0; i < 16; ++i) t.partOptions[static_cast<size_t>(i)] = QStringLiteral("聲部 ") + QString::number(i + 1);
    t.modePanel = QStringLiteral("演奏方式0");
    t.kindPanel = QStringLiteral("打擊樂器");
    t.command2 = QStringLiteral("消除餘音");
    t.command1 = QStringLiteral("返回主系統");
    t.headings = {QStringLiteral("節 拍 強 度"), QStringLiteral("聲 部 音 量"), QStringLiteral("作 用 到 小 節"),
                  QStringLiteral("聲    部    設     置")};
    t.label18 = {QStringLiteral("樂器分組一"), QStringLiteral("樂器分組一")};
    t.label16 = {QStringLiteral("鋼琴類連譜"), QStringLiteral("鋼琴類連譜")};
    t.label20 = {QStringLiteral("樂器分組二"), QStringLiteral("樂器分組二")};
    t.label5 = t.label4 = QStringLiteral("節拍");
    t.label3 = QStringLiteral("高度");
    t.label2 = QStringLiteral("音量");
    t.label1 = QStringLiteral("速度");
    // These are the lists entryName reads, so a row here matches its index: the program itself for
    // instruments, the key less 35 for percussion.
    t.list1 = instrumentList();
    t.list2 = percussionList();
    return t;
}

}  // namespace lumi
