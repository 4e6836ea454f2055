/*
 * Turns mouse clicks and PC key presses on a drawn piano into MIDI notes on channel 2, and beats a
 * drum on channel 10 from a timer. A press finds its key and pitch, takes its loudness from the
 * beat, goes to the output and joins the melody and event logs. Shared values sit as floats in the
 * model's Settings; held keys, sounding notes and slider positions sit in one KeyboardState.
 * Sliders write, through setSlider and sliderChanged, the settings that the next note or tick
 * reads. keyboardWindowLoad must run its reset, file reading and initdzq in that order.
 */
#include "keyboard.h"

#include "recordlogs.h"
#include "recording.h"
#include "midiin/converter.h"
#include "model/model.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/itemlist.h"
#include "platform/midiout.h"
#include "playback/midiport.h"

#include <QDeadlineTimer>
#include <QThread>
#include <algorithm>
#include <cmath>

namespace lumi {

namespace {

float& S_(int i) { return model().Settings[i]; }
// Reads a float setting as an integer: rounded to nearest, 0 for NaN or infinity, and clamped
// first so that the cast to int cannot overflow.
int whole(int i) {
    const float v = model().Settings[i];
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::clamp<double>(std::nearbyint(v), -2147483647.0, 2147483647.0));
}
void set(int i, double v) { model().Settings[i] = static_cast<float>(v); }

// The logs keep 32-bit times, so a clock past INT32_MAX stays at that value instead of wrapping to
// a negative time.
int32_t nowMs() {
    const int64_t t = systemClock().ms();
    return static_cast<int32_t>(std::min<int64_t>(t, INT32_MAX));
}

void send(uint32_t msg) { midiOut().shortMsg(msg); }

bool validNote(int n) { return n >= 0 && n <= 127; }

// Sound mode 0's note of the mouse, sounding until its key goes up; -1 none.
int& mouseNote() {
    static int n = -1;
    return n;
}

// Semitones from white key 0, which is a G (note 43), so the seven steps run G A B C D E F. That
// is why the last step is 10 and not the 11 of a major scale.
constexpr int kWhiteSteps[7] = {0, 2, 4, 5, 7, 9, 10};
constexpr int kBlackLeft[22] = {720,  1050, 1380, 2010, 2340, 3000, 3330, 3660, 4320, 4650, 5310,
                                5640, 5970, 6645, 6975, 7650, 7980, 8310, 8970, 9300, 9930, 10260};
// Counted from the same zero as the white keys: the first black key, at -1, lies a semitone below
// white key 0.
constexpr int kBlackOffset[22] = {-1, 1, 3, 6, 8, 11, 13, 15, 18, 20, 23, 25, 27, 30, 32, 35, 37, 39, 42, 44, 47, 49};

// Holds the view in use and is never null, so callers need no check; until a window sets its own,
// the base KeyboardView answers.
std::shared_ptr<KeyboardView>& viewStore() {
    static auto v = std::make_shared<KeyboardView>();
    return v;
}
int keyCodeOf(int k) { return whole(K::KeyCodeBase + k); }

QString number(int v) { return QString::number(v); }

}  // namespace

// ---------------------------------------------------------------------------
// Key table

int KeyPitchOffset(int k) {
    // White key 10 gives 12 * 1 + 5 = 17, which keyNote turns into note 60, middle C, when octave
    // and transposition are 0.
    if (k >= 0 && k < kWhiteKeys) return 12 * (k / 7) + kWhiteSteps[k % 7];
    if (k >= kWhiteKeys && k < kKeyCount) return kBlackOffset[k - kWhiteKeys];
    return 0;
}

bool isBlackKey(int k) { return k >= kWhiteKeys && k < kKeyCount; }

// White keys lie first in the numbering and black keys after them, so the place of a white key
// follows from its index while a black key needs the table.
KeyPlace keyPlace(int k) {
    if (isBlackKey(k)) return {kBlackLeft[k - kWhiteKeys], 2130, 345, 825};
    return {870 + 330 * k, 2130, 345, 1545};
}

SliderRange sliderRange(Slider s) {
    switch (s) {
        case Slider::Program: return {0, 127, 1};
        case Slider::Octave: return {-3, 3, 1};
        case Slider::Transpose: return {0, 12, 1};
        case Slider::Layout: return {1, 4, 1};
        case Slider::Metre: return {1, 4, 1};
        case Slider::Pan: return {0, 127, 10};
        case Slider::Tempo: return {20, 500, 10};
        case Slider::Volume: return {20, 127, 10};
    }
    // Reached only by a value outside the enumeration; setSlider would then clamp to 0.
    return {0, 0, 1};
}

void KeyboardView::wait(int ms) {
    // The replay's last notes ring out; the window stays painted meanwhile.
    QDeadlineTimer deadline(ms);
    // The deadline is tested between rounds of one yield and a 5 ms sleep, so the wait may run a
    // little over. With 0 it returns without yielding; with -1 a Qt deadline never expires.
    while (!deadline.hasExpired()) {
        yield();
        QThread::msleep(5);
    }
}

KeyboardState::KeyboardState() {
    PcKeyNote.fill(-1);
    // One start value per Slider, in the order of the enumeration, because the array is indexed by
    // the Slider value. Each lies inside its sliderRange.
    sliders = {0, 0, 0, 1, 4, 64, 72, 127};
}

KeyboardState& keyboardState() {
    static KeyboardState s;
    return s;
}

// Clears what belongs to one opening of the window. The back colour, picture path and logs stay;
// resetKeyboardState clears those too. The 833 ms are one beat at the starting tempo of 72: 60000
// / 72, rounded.
void resetKeyboardWindowState() {
    KeyboardState& st = keyboardState();
    st.PcKeyDown.fill(false);
    st.PcKeyNote.fill(-1);
    st.sliders = KeyboardState().sliders;
    st.timerInterval = 833;
    mouseNote() = -1;
}

void resetKeyboardState() {
    keyboardState() = KeyboardState();
    mouseNote() = -1;
    emptyKeyboardLogs();
}

KeyboardView& keyboardView() { return *viewStore(); }
// A null view puts a fresh base view in place. The former view loses this share, so a reference
// taken earlier from keyboardView() must not be kept across the call.
void setKeyboardView(std::shared_ptr<KeyboardView> v) {
    viewStore() = v ? std::move(v) : std::make_shared<KeyboardView>();
}

// ---------------------------------------------------------------------------
// Keys

int keyNote(int k) { return 43 + KeyPitchOffset(k) + whole(K::KeyboardOctave) + whole(K::KeyboardTranspose); }

// Looks up the PC key code held in KeyboardPcKey and leaves the key in KeyboardFoundKey, or -1
// with KeyboardNote untouched. The note left here is 24 below the sounding one: FORMDZQ_KeyDown
// adds the 24, and 19 + 24 is the 43 of keyNote.
void dokey() {
    set(K::KeyboardFoundKey, -1);
    const int code = whole(K::KeyboardPcKey);
    // The loop does not stop at a match, so when two keys share a code the higher index wins. Keys
    // without a code hold 0, which both callers refuse as a key code, so they are not matched.
    for (int k = 0; k < kKeyCount; ++k) {
        if (keyCodeOf(k) == code) {
            set(K::KeyboardFoundKey, k);
            keyboardState().KeyboardNote =
                19 + KeyPitchOffset(k) + whole(K::KeyboardOctave) + whole(K::KeyboardTranspose);
        }
    }
}

// Loudness of a melody note: the velocity of the beat scaled by the volume. A press takes the
// current beat, a release the previous one. With beat velocity 107 and volume 63 the factor is 64
// / 128, and 53.5 is cut to 53.
int melodyVelocity(bool noteOn) {
    int m = std::clamp(whole(K::AccompMetre), 1, 4);
    // Before the first beat, and after a change to a shorter metre, the beat
    // number may lie outside the metre; the note then takes beat 1.
    int beat = whole(noteOn ? K::AccompCurrentBeat : K::AccompPreviousBeat);
    if (beat < 1 || beat > m) beat = 1;
    const double v = S_(K::BeatVelocity(m, beat - 1)) * S_(K::KeyboardVolumeFactor);
    return std::clamp(static_cast<int>(std::trunc(v)), 0, 127);
}

namespace {

// Ends the note the mouse started. The store is emptied before the test, so a second call sends
// nothing, and with no note sounding the -1 fails validNote.
void mouseNoteOff() {
    const int n = mouseNote();
    mouseNote() = -1;
    if (!validNote(n)) return;
    const uint32_t msg = shortMessage(0x81, static_cast<unsigned>(n), static_cast<unsigned>(melodyVelocity(false)));
    send(msg);
    appendEvent(nowMs(), static_cast<int32_t>(msg));
}

}  // namespace

// The key widget raises this when a key goes down under the mouse.
void SSRibbon2_Click(int k) {
    if (k < 0 || k >= kKeyCount) return;
    KeyboardView& v = keyboardView();
    // While a custom layout is being made, a click only picks the key that the next PC key press
    // will be assigned to; it makes no sound.
    if (whole(K::CustomLayoutMode) == 1) {
        set(K::CustomLayoutKey, k);
        v.setKeyDown(k, true);
        return;
    }
    if (whole(K::KeyboardReplaying) == 1) return;
    // The press is the sounding one of the two clicks of a mouse gesture.
    set(K::KeyboardClickSuppress, 0);
    set(K::KeyboardClickPhase, 1);
    v.setKeyDown(k, true);
    // mouseNote holds a single note, so the old one must be released before the new one overwrites
    // it. In sound mode 1 it is left ringing.
    if (whole(K::KeyboardSoundMode) == 0) mouseNoteOff();
    const int note = keyNote(k);
    keyboardState().KeyboardNote = note;
    // A note outside 0..127 does not exist on the output: nothing is sent or recorded.
    if (!validNote(note)) return;
    const uint32_t msg = shortMessage(0x91, static_cast<unsigned>(note), static_cast<unsigned>(melodyVelocity(true)));
    send(msg);
    const int32_t t = nowMs();
    // The mouse has no PC key, so zeros stand where FORMDZQ_KeyDown logs its key code and its
    // message.
    appendMelody(static_cast<int16_t>(note), 0, t, 0);
    appendEvent(t, static_cast<int32_t>(msg));
    mouseNote() = note;
}

// In custom layout mode the picked key stays down as a mark until ZDYJP_Click ends the mode and
// raises it. In sound mode 1 the key goes up but the note rings on.
void SSRibbon2_MouseUp(int k) {
    if (k < 0 || k >= kKeyCount || whole(K::CustomLayoutMode) == 1) return;
    keyboardView().setKeyDown(k, false);
    set(K::KeyboardClickPhase, 0);
    if (whole(K::KeyboardSoundMode) == 0) mouseNoteOff();
}

void FORMDZQ_KeyDown(int keyCode, int shift) {
    if (whole(K::KeyboardReplaying) == 1) return;
    // The code indexes PcKeyDown and PcKeyNote. Zero must be refused too, since it marks a piano
    // key without a PC key.
    if (keyCode <= 0 || keyCode > 256) return;
    KeyboardState& st = keyboardState();
    KeyboardView& v = keyboardView();
    st.KeyboardNote = 0;
    if (whole(K::CustomLayoutMode) == 1) {
        // Gives the pressed code to the key last clicked. The clamp keeps the write inside the key
        // code block of Settings.
        const int k = std::clamp(whole(K::CustomLayoutKey), 0, kKeyCount - 1);
        set(K::KeyCodeBase + k, keyCode);
        v.setKeyFlat(k, true);
        return;
    }
    set(K::KeyboardClickSuppress, 1);
    set(K::KeyboardPcKey, keyCode);
    dokey();
    const int found = whole(K::KeyboardFoundKey);
    if (found < 0) return;
    // The keyboard repeats key-down while a key is held. The flag lets only the first one sound;
    // FORMDZQ_KeyUp clears it. It is set even when the pitch is out of range and nothing is sent.
    if (!st.PcKeyDown[static_cast<size_t>(keyCode)]) {
        st.PcKeyDown[static_cast<size_t>(keyCode)] = true;
        const int note = st.KeyboardNote + 24;
        st.KeyboardNote = note;
        if (validNote(note)) {
            const uint32_t msg =
                shortMessage(0x91, static_cast<unsigned>(note), static_cast<unsigned>(melodyVelocity(true)));
            send(msg);
            const int32_t t = nowMs();
            appendMelody(static_cast<int16_t>(note), static_cast<int16_t>(keyCode), t, static_cast<int32_t>(msg));
            appendEvent(t, static_cast<int32_t>(msg));
            // Kept for the release, which must name this note even if a slider changes the pitch
            // in between. PcKeyNote stays -1 for a press that sent nothing.
            st.PcKeyNote[static_cast<size_t>(keyCode)] = note;
            if (whole(K::InstantConvert) == 1) 转换乐谱(nowMs(), note, 0, 1);
        }
    }
    v.setKeyFlat(found, true);
}

void FORMDZQ_KeyUp(int keyCode, int shift) {
    if (whole(K::KeyboardReplaying) == 1 || whole(K::CustomLayoutMode) == 1) return;
    if (keyCode <= 0 || keyCode > 256) return;
    KeyboardState& st = keyboardState();
    set(K::KeyboardClickSuppress, 1);
    st.PcKeyDown[static_cast<size_t>(keyCode)] = false;
    set(K::KeyboardPcKey, keyCode);
    dokey();
    // The release is the note the press sent, whatever the octave,
    // transposition or layout are now.
    const int note = st.PcKeyNote[static_cast<size_t>(keyCode)];
    // Emptied in both sound modes, so a repeated key-up finds -1 and sends no second release.
    st.PcKeyNote[static_cast<size_t>(keyCode)] = -1;
    if (validNote(note) && whole(K::KeyboardSoundMode) == 0) {
        // A note-on with velocity 0 is a release in MIDI. The mouse sends a true note-off, 0x81,
        // instead.
        const uint32_t msg = shortMessage(0x91, static_cast<unsigned>(note), 0);
        send(msg);
        appendEvent(nowMs(), static_cast<int32_t>(msg));
        if (whole(K::InstantConvert) == 1) 转换乐谱(nowMs(), note, 0, -1);
    }
    const int found = whole(K::KeyboardFoundKey);
    if (found >= 0) keyboardView().setKeyFlat(found, false);
}

// ---------------------------------------------------------------------------
// Layouts

QString layoutPath(int layout) { return ProgramFolder() + QStringLiteral("zdy") + QString::number(layout); }

// Returns one key code per piano key, 0 where no PC key is given. Layout 2 is the
// numbered-notation one; every other number gives the two piano rows.
std::array<int, kKeyCount> builtinLayout(int layout) {
    std::array<int, kKeyCount> codes{};
    // Pairs the two lists in order and stops at the end of the shorter one.
    auto put = [&](std::initializer_list<int> keys, std::initializer_list<int> vk) {
        auto k = keys.begin();
        for (auto c = vk.begin(); c != vk.end() && k != keys.end(); ++c, ++k) codes[static_cast<size_t>(*k)] = *c;
    };
    if (layout == 2) {
        // Numbered notation: the digits 1..7 are do..ti of the middle octave,
        // the row above them the octave up, the row below the octave down.
        put({10, 11, 12, 13, 14, 15, 16}, {'1', '2', '3', '4', '5', '6', '7'});
        // Seven white keys make an octave: key 17 has offset 29, twelve above the 17 of key 10.
        put({17, 18, 19, 20, 21, 22, 23}, {'Q', 'W', 'E', 'R', 'T', 'Y', 'U'});
        put({3, 4, 5, 6, 7, 8, 9}, {'A', 'S', 'D', 'F', 'G', 'H', 'J'});
        put({0, 1, 2}, {'Z', 'X', 'C'});
        put({24, 25, 26, 27, 28}, {'I', 'O', 'P', 219, 221});
        // The black keys take what the three white rows leave over: 37 to 41 are the sharps of the
        // middle octave, 32 to 35 belong to the octave below, and those from 42 on lie above.
        put({37, 38, 39, 40, 41}, {'8', '9', '0', 189, 187});
        put({32, 33, 34, 35}, {'K', 'L', 186, 222});
        put({42, 43, 44, 45, 46, 47, 48}, {'V', 'B', 'N', 'M', 188, 190, 191});
    } else {
        // Two rows of a piano: Z..M the octave from middle C with its sharps
        // on S D G H J, Q..] the next octave and a half with theirs on the digits.
        put({10, 11, 12, 13, 14, 15, 16}, {'Z', 'X', 'C', 'V', 'B', 'N', 'M'});
        put({37, 38, 39, 40, 41}, {'S', 'D', 'G', 'H', 'J'});
        put({17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28}, {'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', 219, 221});
        put({42, 43, 44, 45, 46, 47, 48, 49}, {'2', '3', '5', '6', '7', '9', '0', 187});
    }
    return codes;
}

// Fills the key code table from the layout's file or, failing that, from a built-in layout, so the
// table is complete either way. The result tells only whether the file was used.
bool loadLayoutFile(int layout) {
    std::array<int, kKeyCount> codes{};
    bool fromFile = false;
    QByteArray bytes;
    if (readRegularFile(layoutPath(layout), kMaxSmallFileBytes, &bytes)) {
        try {
            ItemReader r(bytes);
            int n = 0;
            for (; n < kKeyCount && !r.atEnd(); ++n) {
                const double v = r.readNumber();
                // A code must be a whole number from 0 to 256, the largest FORMDZQ_KeyDown
                // accepts. Written as a negated test, it also refuses NaN.
                if (!(v >= 0 && v <= 256) || v != std::floor(v)) break;
                codes[static_cast<size_t>(n)] = static_cast<int>(v);
            }
            // All or nothing: a file that is short or holds one bad code is dropped whole, so a
            // layout never mixes file and built-in codes.
            fromFile = n == kKeyCount;
        } catch (const VbError&) {
            fromFile = false;
        }
    }
    // Layouts 2 and 4 fall back to numbered notation, 1 and 3 to the piano rows.
    if (!fromFile) codes = builtinLayout(layout == 2 || layout == 4 ? 2 : 1);
    for (int k = 0; k < kKeyCount; ++k) set(K::KeyCodeBase + k, codes[static_cast<size_t>(k)]);
    return fromFile;
}

// Writes the codes in use now, one to a line in key order, which is the order loadLayoutFile reads
// them in.
bool saveLayoutFile(int layout) {
    ItemWriter w;
    for (int k = 0; k < kKeyCount; ++k) w.single(S_(K::KeyCodeBase + k)).endLine();
    return writeFileAtomic(layoutPath(layout), w.bytes());
}

void ZDYJP_Click() {
    KeyboardView& v = keyboardView();
    set(K::CustomLayoutMode, (whole(K::CustomLayoutMode) + 1) % 2);
    if (whole(K::CustomLayoutMode) == 1) {
        // Starts from an empty table: until it is assigned, a key has code 0 and answers to no PC
        // key.
        for (int k = 0; k < kKeyCount; ++k) set(K::KeyCodeBase + k, 0);
        v.setMenuChecked(QStringLiteral("ZDYJP"), true);
    } else {
        v.setMenuChecked(QStringLiteral("ZDYJP"), false);
        // The chosen keys go up; raising them sounds nothing.
        for (int k = 0; k < kKeyCount; ++k) {
            v.setKeyDown(k, false);
            v.setKeyFlat(k, false);
        }
    }
}

// Sound mode 0: letting a key go ends its note.
void FS0_Click() {
    set(K::KeyboardSoundMode, 0);
    keyboardView().setMenuChecked(QStringLiteral("FS0"), true);
    keyboardView().setMenuChecked(QStringLiteral("FS1"), false);
}

// Sound mode 1: no release is sent when a key goes up, so notes ring out by themselves.
void FS1_Click() {
    set(K::KeyboardSoundMode, 1);
    keyboardView().setMenuChecked(QStringLiteral("FS0"), false);
    keyboardView().setMenuChecked(QStringLiteral("FS1"), true);
}

// Reopens the output. The remembered mouse note belonged to the closed port and is forgotten
// without a release, and the program is sent again for the new one.
void FORMDZQ_Command5_Click() {
    CloseMidiOut();
    OpenMidiOut();
    mouseNote() = -1;
    send(shortMessage(0xC1, static_cast<unsigned>(std::clamp(whole(K::KeyboardProgram), 0, 127))));
}

// ---------------------------------------------------------------------------
// Sliders

void setSlider(Slider s, int value) {
    const SliderRange r = sliderRange(s);
    value = std::clamp(value, r.min, r.max);
    int& cur = keyboardState().sliders[static_cast<size_t>(s)];
    // An unchanged value does nothing at all, so a caller that needs the message sent regardless
    // must call sliderChanged itself, as initdzq does. Storing the value before showSlider also
    // stops a view that reports the same value back.
    if (cur == value) return;
    cur = value;
    keyboardView().showSlider(s, value);
    sliderChanged(s);
}

void sliderChanged(Slider s) {
    const int v = keyboardState().sliders[static_cast<size_t>(s)];
    KeyboardView& view = keyboardView();
    view.setSliderLabel(s, number(v));
    switch (s) {
        case Slider::Program:
            // The first slider serves two settings: the melody's program or, in drum mode, the
            // accompaniment's drum. Only the program is sent at once; the drum is read at the next
            // tick.
            if (whole(K::DrumSliderMode) == 0) {
                set(K::KeyboardProgram, v);
                send(shortMessage(0xC1, static_cast<unsigned>(v)));
            } else {
                set(K::AccompDrumNote, v);
            }
            break;
        // Kept in semitones, so the range -3 to 3 becomes -36 to 36. initdzq divides by 12 to get
        // the slider back.
        case Slider::Octave: set(K::KeyboardOctave, 12 * v); break;
        case Slider::Transpose: set(K::KeyboardTranspose, v); break;
        case Slider::Layout:
            set(K::KeyboardLayout, v);
            // The result can be ignored, because a built-in layout fills the table when the file
            // fails.
            loadLayoutFile(v);
            break;
        // The counter goes back to 0 so that the next tick is beat 1 of the new metre.
        case Slider::Metre:
            set(K::AccompBeatCounter, 0);
            set(K::AccompMetre, v);
            break;
        case Slider::Pan:
            set(K::KeyboardPan, v);
            // Controller 10 is pan; it goes to all sixteen channels, so drums and melody move
            // together.
            for (unsigned c = 0; c <= 15; ++c) send(shortMessage(0xB0 + c, 10, static_cast<unsigned>(v)));
            break;
        case Slider::Tempo: {
            set(K::KeyboardTempo, v);
            // accompInterval reads the tempo setting, so that must be stored first.
            keyboardState().timerInterval = accompInterval();
            view.setTimerInterval(keyboardState().timerInterval);
            break;
        }
        // Turns the volume into a factor for melodyVelocity: 127 gives exactly 1, 20 gives 21 /
        // 128, about 0.16. The drum velocities are not scaled by it.
        case Slider::Volume:
            set(K::KeyboardVolume, v);
            set(K::KeyboardVolumeFactor, (v + 1) / 128.0);
            break;
    }
}

namespace {
void switchFirstSlider() {
    if (whole(K::KeyboardReplaying) == 1) return;
    set(K::DrumSliderMode, std::abs(whole(K::DrumSliderMode) - 1));
    const bool drum = whole(K::DrumSliderMode) == 1;
    // DrumSliderMode must already be switched, because sliderChanged picks its target by it.
    // Otherwise moving the slider to the drum's number would overwrite the program.
    setSlider(Slider::Program, whole(drum ? K::AccompDrumNote : K::KeyboardProgram));
    keyboardView().setFirstSliderCaption(QString::fromUtf8(drum ? "伴奏音色" : "音色选择"));
    // setSlider skips the label when both settings hold the same number, so it is written here in
    // any case.
    keyboardView().setSliderLabel(Slider::Program, number(keyboardState().sliders[0]));
}
}  // namespace

void FORMDZQ_Label1_Click(int index) {
    if (index == 0) switchFirstSlider();
}

void FORMDZQ_Label1_DblClick(int index) { switchFirstSlider(); }

// ---------------------------------------------------------------------------
// Accompaniment

int accompInterval() {
    const bool live = whole(K::InstantConvert) == 1 || whole(K::MidiLiveEntry) == 1;
    double t = S_(live ? K::Tempo : K::KeyboardTempo);
    // The negated tests catch NaN as well as values under 1, falling back to the slider's tempo
    // and then to 72, so the division has a usable divisor.
    if (!(t >= 1)) t = S_(K::KeyboardTempo);
    if (!(t >= 1)) t = 72;
    return std::max(1, static_cast<int>(std::nearbyint(60000.0 / std::min(t, 60000.0))));
}

// One beat of the accompaniment. In metre 3 the ticks play beats 1, 2, 3 and leave 3, 1, 2 as the
// previous beat; the last tick sets the counter to 0 so the bar starts over.
void FORMDZQ_Timer1() {
    const unsigned drum = static_cast<unsigned>(std::clamp(whole(K::AccompDrumNote), 0, 127));
    // Sent ahead of the AccompOff test, so it goes out on each tick even while the accompaniment
    // is off.
    send(shortMessage(0x99, drum));
    if (whole(K::AccompOff) == 1) return;
    const int m = std::clamp(whole(K::AccompMetre), 1, 4);
    int c = whole(K::AccompBeatCounter) + 1;
    // A counter past the bar (the metre changed under it) starts the bar again.
    if (c > m) c = 1;
    set(K::AccompBeatCounter, c);
    set(K::AccompPreviousBeat, c - 1);
    set(K::AccompCurrentBeat, c);
    auto play = [&](int b) {
        // A beat with velocity 0 is skipped, since a note-on with velocity 0 would be a release
        // and not a silent stroke.
        const int vel = std::clamp(whole(K::BeatVelocity(m, b - 1)), 0, 127);
        if (vel > 0) send(shortMessage(0x99, drum, static_cast<unsigned>(vel)));
    };
    if (m == 1) {
        set(K::AccompBeatCounter, 0);
        set(K::AccompPreviousBeat, 1);
        play(1);
    } else if (c == 1) {
        set(K::AccompPreviousBeat, m);
        play(1);
    } else if (c < m) {
        play(c);
    } else {
        play(c);
        set(K::AccompBeatCounter, 0);
    }
    // With accent following off, both beats are held at 1, so melody notes take the velocity of
    // beat 1 throughout. The counter is untouched, and the drums keep their accents.
    if (whole(K::AccentFollowOff) == 1) {
        set(K::AccompPreviousBeat, 1);
        set(K::AccompCurrentBeat, 1);
    }
    // The last melody note ends once it has sounded for three seconds.
    if (melodyCount() > 0 && whole(K::KeyboardSoundMode) == 0) {
        const KeyRecord last = lastMelody();
        // Widened to 64 bits so that subtracting two 32-bit times cannot overflow.
        if (int64_t(nowMs()) - last.time > 3000 && validNote(last.note))
            send(shortMessage(0x81, static_cast<unsigned>(last.note), static_cast<unsigned>(melodyVelocity(false))));
    }
}

// The absolute value of the setting minus 1 swaps 0 and 1. The beat counter is not reset, so the
// bar goes on from where it was stopped unless the metre has changed.
void FORMDZQ_Command7_Click() {
    set(K::AccompOff, std::abs(whole(K::AccompOff) - 1));
    keyboardView().setAccompButtonText(model().MessageTable[whole(K::AccompOff) == 1 ? 49 : 48]);
}

void YZSBZLD_Click() {
    set(K::AccentFollowOff, std::abs(whole(K::AccentFollowOff) - 1));
    // The setting means off, so the menu tick shows its opposite.
    keyboardView().setMenuChecked(QStringLiteral("YZSBZLD"), whole(K::AccentFollowOff) == 0);
}

VelocityWindowState Form7_Load() {
    VelocityWindowState w;
    w.metre = std::clamp(whole(K::VelocityEditMetre), 1, 4);
    const char* panels[4] = {"单 拍 子", "2/4 拍 子", "3/4 拍 子", "4/4 拍 子"};
    w.panel = QString::fromUtf8(panels[w.metre - 1]);
    for (int b = 0; b < 4; ++b) {
        w.enabled[static_cast<size_t>(b)] = b < w.metre;
        // The slider counts downwards from its top, so it holds 127 minus the velocity: 107 stands
        // at 20. Beats beyond the metre are disabled and rest at 0.
        w.slider[static_cast<size_t>(b)] = b < w.metre ? 127 - std::clamp(whole(K::BeatVelocity(w.metre, b)), 0, 127) : 0;
    }
    return w;
}

// The reverse of Form7_Load: slider 20 stores velocity 107. A beat outside the metre is ignored,
// so its stored value stays.
void Form7_VScroll1_Change(int beat, int sliderValue) {
    const int m = std::clamp(whole(K::VelocityEditMetre), 1, 4);
    if (beat < 0 || beat >= m) return;
    set(K::BeatVelocity(m, beat), 127 - std::clamp(sliderValue, 0, 127));
}

// ---------------------------------------------------------------------------
// Settings file and life cycle

QString dzqIniPath() { return ProgramFolder() + QStringLiteral("dzqj.ini"); }

namespace {
// Indexed by metre - 1, then by beat; beats the metre lacks hold 0.
constexpr int kDefaultVelocities[4][4] = {{127, 0, 0, 0}, {127, 107, 0, 0}, {127, 117, 107, 0}, {127, 107, 117, 97}};
// The velocity entries "dzqj.ini" keeps, in its order.
constexpr std::pair<int, int> kStoredBeats[10] = {{1, 0}, {2, 0}, {2, 1}, {3, 0}, {3, 1},
                                                  {3, 2}, {4, 0}, {4, 1}, {4, 2}, {4, 3}};
}  // namespace

// Restores the defaults in the settings and state but does not move the sliders; YDyd_Click calls
// initdzq afterwards for that.
void 预定() {
    for (int m = 1; m <= 4; ++m)
        for (int b = 0; b < 4; ++b) set(K::BeatVelocity(m, b), kDefaultVelocities[m - 1][b]);
    set(K::AccentFollowOff, 0);
    set(K::KeyboardSoundMode, 0);
    set(K::KeyboardPan, 64);
    KeyboardState& st = keyboardState();
    st.KeyboardBackColor = 12632256;
    set(K::KeyboardTempo, 72);
    st.KeyboardPicturePath.clear();
    // Sent here directly, because setSlider sends no pan when the slider already stands at 64.
    for (unsigned c = 0; c <= 15; ++c) send(shortMessage(0xB0 + c, 10, 64));
}

// Brings the view and sliders into line with the settings. Values out of range are clamped on
// their way through the sliders.
void initdzq() {
    KeyboardState& st = keyboardState();
    KeyboardView& v = keyboardView();
    set(K::AccompBeatCounter, 0);
    for (int k = 0; k < kKeyCount; ++k) {
        v.setKeyDown(k, false);
        v.setKeyFlat(k, false);
    }
    if (whole(K::DrumSliderMode) != 0) {
        setSlider(Slider::Program, whole(K::AccompDrumNote));
    } else {
        // Goes past setSlider and calls sliderChanged outright, so the program reaches the output
        // even when the slider already shows it.
        const SliderRange r = sliderRange(Slider::Program);
        st.sliders[0] = std::clamp(whole(K::KeyboardProgram), r.min, r.max);
        v.showSlider(Slider::Program, st.sliders[0]);
        sliderChanged(Slider::Program);
    }
    setSlider(Slider::Octave, whole(K::KeyboardOctave) / 12);
    setSlider(Slider::Transpose, whole(K::KeyboardTranspose));
    setSlider(Slider::Layout, whole(K::KeyboardLayout));
    setSlider(Slider::Metre, whole(K::AccompMetre));
    setSlider(Slider::Pan, whole(K::KeyboardPan));
    setSlider(Slider::Volume, whole(K::KeyboardVolume));
    setSlider(Slider::Tempo, whole(K::KeyboardTempo));
    // setSlider redraws only the sliders that moved; a newly opened window needs all of them
    // shown.
    for (int i = 0; i < kSliderCount; ++i) {
        v.showSlider(static_cast<Slider>(i), st.sliders[static_cast<size_t>(i)]);
        v.setSliderLabel(static_cast<Slider>(i), number(st.sliders[static_cast<size_t>(i)]));
    }
    // The timer beats the tempo on the slider even when the slider did not move.
    st.timerInterval = accompInterval();
    v.setTimerInterval(st.timerInterval);
    v.setBackColor(st.KeyboardBackColor);
    v.setAccompButtonText(model().MessageTable[whole(K::AccompOff) != 1 ? 48 : 49]);
    v.setMenuChecked(QStringLiteral("YZSBZLD"), whole(K::AccentFollowOff) == 0);
    v.setMenuChecked(QStringLiteral("FS0"), whole(K::KeyboardSoundMode) != 1);
    v.setMenuChecked(QStringLiteral("FS1"), whole(K::KeyboardSoundMode) == 1);
    v.setMenuChecked(QStringLiteral("BCSZ"), whole(K::KeyboardSaveOff) == 0);
}

// Returns false only if the file cannot be read. A short or partly damaged file counts as loaded,
// and what it lacks keeps its present value.
bool loadinidzq() {
    QByteArray bytes;
    if (!readRegularFile(dzqIniPath(), kMaxSmallFileBytes, &bytes)) return false;
    KeyboardState& st = keyboardState();
    ItemReader r(bytes);
    // Each item is taken when it is a number in its range; a damaged item
    // keeps the value of the run, and the reading ends where the file does.
    auto number = [&](double lo, double hi) -> std::optional<double> {
        // The throw leaves all remaining reads at once, which an empty result would not do.
        if (r.atEnd()) throw VbError(VbErr::InputPastEnd, "dzqj.ini ends");
        const double v = r.readNumber();
        // An item out of range is used up but not taken, so the next read still starts at the next
        // item.
        if (!(v >= lo && v <= hi)) return std::nullopt;
        return std::nearbyint(v);
    };
    try {
        for (const auto& [m, b] : kStoredBeats)
            if (auto v = number(0, 127)) set(K::BeatVelocity(m, b), *v);
        if (auto v = number(0, 0xFFFFFF)) st.KeyboardBackColor = static_cast<int>(*v);
        if (auto v = number(0, 1)) set(K::AccentFollowOff, *v);
        if (auto v = number(20, 500)) set(K::KeyboardTempo, *v);
        // A file that ends after the tempo is accepted: picture path, sound mode and pan stay as
        // they are.
        if (r.atEnd()) return true;
        st.KeyboardPicturePath = r.readString();
        if (auto v = number(0, 1)) set(K::KeyboardSoundMode, *v);
        if (auto v = number(0, 127)) set(K::KeyboardPan, *v);
    } catch (const VbError&) {
        // A short or damaged file keeps what was read before the failure.
    }
    return true;
}

// The order of the items must stay that of loadinidzq, which reads them by position. Octave,
// transposition, volume and layout are not kept in the file.
bool saveinidzq() {
    const KeyboardState& st = keyboardState();
    ItemWriter w;
    for (const auto& [m, b] : kStoredBeats) w.single(S_(K::BeatVelocity(m, b)));
    w.integer(st.KeyboardBackColor);
    w.single(S_(K::AccentFollowOff));
    w.single(S_(K::KeyboardTempo));
    w.str(st.KeyboardPicturePath);
    w.single(S_(K::KeyboardSoundMode));
    w.single(S_(K::KeyboardPan));
    w.endLine();
    return writeFileAtomic(dzqIniPath(), w.bytes());
}

void YDyd_Click() {
    预定();
    initdzq();
}

void BCSZ_Click() {
    set(K::KeyboardSaveOff, std::abs(whole(K::KeyboardSaveOff) - 1));
    keyboardView().setMenuChecked(QStringLiteral("BCSZ"), whole(K::KeyboardSaveOff) == 0);
}

void keyboardWindowLoad() {
    // The accompaniment's drums may start with the first key.
    midiOut().readyPercussion();
    // Must come before initdzq, which compares each setting with the slider positions this puts
    // back to their start values.
    resetKeyboardWindowState();
    loadfilelistdzq();
    loadinidzq();
    initdzq();
    loadLayoutFile(1);
    转换乐谱初始化();
    KeyboardState& st = keyboardState();
    if (whole(K::InstantConvert) == 1 || whole(K::MidiLiveEntry) == 1) {
        // Live entry: the converter's reset took the score's tempo and key;
        // the metronome beats that tempo and the keys play in that key.
        st.timerInterval = accompInterval();
        keyboardView().setTimerInterval(st.timerInterval);
    } else {
        // Played on its own, the keyboard keeps the tempo and transposition
        // its sliders show, and its settings file keeps them too.
        set(K::KeyboardTempo, st.sliders[static_cast<size_t>(Slider::Tempo)]);
        set(K::KeyboardTranspose, st.sliders[static_cast<size_t>(Slider::Transpose)]);
    }
}

// Answers whether the window may close: not during a replay. Instant conversion is switched off
// before the answer is given.
bool keyboardQueryUnload() {
    set(K::InstantConvert, 0);
    return whole(K::KeyboardReplaying) != 1;
}

void keyboardUnload() {
    // KeyboardSaveOff, switched by BCSZ_Click, decides whether the settings reach the file.
    if (whole(K::KeyboardSaveOff) == 0) saveinidzq();
    // Centres the pan on the output for whatever plays next; the stored pan setting is not
    // changed.
    for (unsigned c = 0; c <= 15; ++c) send(shortMessage(0xB0 + c, 10, 64));
    CloseMidiOut();
    OpenMidiOut();
    KeyboardState& st = keyboardState();
    // The port was closed and reopened, so the held notes are forgotten and a late key-up sends
    // nothing.
    st.PcKeyDown.fill(false);
    st.PcKeyNote.fill(-1);
    mouseNote() = -1;
}

// The colour is kept in the state as well, from where saveinidzq writes it and initdzq shows it
// again.
void setKeyboardBackColor(int colour) {
    keyboardState().KeyboardBackColor = colour;
    keyboardView().setBackColor(colour);
}

}  // namespace lumi
