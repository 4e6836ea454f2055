// The electronic keyboard without its window: the 51 keys and their notes,
// the PC-key layouts and their files, mouse and computer-keyboard play, the
// sliders, the accompaniment and its beat velocities, the keyboard settings
// file "dzqj.ini" and the keyboard defaults.  Every note goes through
// midiOut() and every time comes from systemClock(), so the tests drive the
// engine with a manual clock and a recording output.  What the engine shows
// goes through KeyboardView; the default shows nothing.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace lumi {

// Settings indices of the electronic keyboard.
namespace K {
constexpr int KeyboardLayout = 6;          // PC-key layout 1..4 on the layout slider
constexpr int KeyboardPcKey = 10;          // key code being looked up
constexpr int KeyboardProgram = 11;        // General MIDI program of the melody
constexpr int KeyboardSoundMode = 13;      // 0 notes are released, 1 never
constexpr int KeyboardMelodyCount = 233;
constexpr int KeyboardEventCount = 234;
constexpr int KeyboardFoundKey = 381;      // key found for KeyboardPcKey, -1 none
constexpr int KeyboardClickSuppress = 382; // 1: the next key click is swallowed
constexpr int KeyboardOctave = 383;        // 12 x octave slider value
constexpr int KeyboardTranspose = 384;     // semitones 0..12
constexpr int KeyboardClickPhase = 385;    // toggled by every key click
constexpr int CustomLayoutMode = 600;
constexpr int CustomLayoutKey = 601;
constexpr int KeyCodeBase = 602;           // 602 + k: the PC key that plays key k
constexpr int KeyboardMelodyBlocks = 788;
constexpr int KeyboardEventBlocks = 789;
constexpr int KeyboardReplaying = 790;
constexpr int KeyboardVolume = 795;        // 20..127
constexpr int KeyboardTempo = 796;         // 20..500
constexpr int AccompDrumNote = 797;
constexpr int DrumSliderMode = 799;        // 1: the first slider edits the drum note
constexpr int AccompPreviousBeat = 880;
constexpr int AccompCurrentBeat = 881;
constexpr int KeyboardSaveOff = 882;       // 0: settings written when the window closes
constexpr int AccentFollowOff = 883;       // 1: melody notes take beat 1's velocity
constexpr int BeatVelocityBase = 885;      // 885 + 4 m + b
constexpr int VelocityEditMetre = 905;
constexpr int KeyboardVolumeFactor = 907;
constexpr int AccompOff = 915;
constexpr int AccompMetre = 998;
constexpr int AccompBeatCounter = 999;
constexpr int KeyboardPan = 1064;
constexpr int InstantConvert = 1170;       // live entry from the computer keyboard
constexpr int MidiLiveEntry = 1173;        // live entry from a MIDI keyboard
constexpr int Tempo = 299;                 // the score's tempo
constexpr int BeatVelocity(int metre, int beat) { return BeatVelocityBase + 4 * metre + beat; }
}  // namespace K

constexpr int kKeyCount = 51;
constexpr int kWhiteKeys = 29;
// Semitones of key k above the keyboard's base note 43; black keys from 29.
int KeyPitchOffset(int k);
// The key's rectangle in twips of the window: white keys 345 x 1545, black 345 x 825, top 2130.
struct KeyPlace {
    int left, top, width, height;
};
KeyPlace keyPlace(int k);
bool isBlackKey(int k);

// The eight sliders, indexed as their value labels Label2(i).
enum class Slider { Program = 0, Octave, Transpose, Layout, Metre, Pan, Tempo, Volume };
constexpr int kSliderCount = 8;
struct SliderRange {
    int min, max, largeStep;
};
SliderRange sliderRange(Slider s);

// What the engine shows.  Everything defaults to nothing.
class KeyboardView {
public:
    virtual ~KeyboardView() = default;
    // Key k drawn down (pressed) or up, and flat (bevel 0) or raised (bevel 2).
    virtual void setKeyDown(int k, bool down) {}
    virtual void setKeyFlat(int k, bool flat) {}
    // The slider's position (no handler runs) and its value label.
    virtual void showSlider(Slider s, int value) {}
    virtual void setSliderLabel(Slider s, const QString& text) {}
    // Label1(0): "伴奏音色" or "音色选择".
    virtual void setFirstSliderCaption(const QString& text) {}
    virtual void setAccompButtonText(const QString& text) {}
    virtual void setReplayButtonText(const QString& text) {}
    // Menu items by design name: checked marks.
    virtual void setMenuChecked(const QString& name, bool on) {}
    // The five recent-recording items kbdzq(0..4).
    virtual void setRecentCaptions(const QStringList& captions) {}
    virtual void setBackColor(int colour) {}
    // falsecon / truecon: every control but the replay and exit buttons and the help menu.
    virtual void setControlsEnabled(bool on) {}
    // The accompaniment timer's interval in milliseconds.
    virtual void setTimerInterval(int ms) {}
    // One turn of the message loop.
    virtual void yield() {}
    // The replay's wait of a few seconds at its end, in milliseconds.
    virtual void wait(int ms);
};

// The private state of the keyboard window object; it outlives closing the window.
struct KeyboardState {
    int KeyboardNote = 0;
    // PC keys held (codes 0..256) and the note each press sent, -1 for none.
    std::array<bool, 257> PcKeyDown{};
    std::array<int, 257> PcKeyNote{};
    std::array<int, kSliderCount> sliders{};
    QString RecordingFileName;
    int KeyboardBackColor = 12632256;
    QString KeyboardPicturePath;
    int timerInterval = 833;
    KeyboardState();
};
KeyboardState& keyboardState();
// The window's design values on the sliders, PC keys up; the settings stay.
void resetKeyboardWindowState();
// Everything back to the start of a run (tests).
void resetKeyboardState();

KeyboardView& keyboardView();
void setKeyboardView(std::shared_ptr<KeyboardView> v);

// --- Keys and layouts -----------------------------------------------------

// The note number key k plays now: 43 + offset + octave + transposition.
int keyNote(int k);
// dokey: the highest key whose code is KeyboardPcKey into KeyboardFoundKey
// (-1 for none), and its note less 24 into KeyboardNote.
void dokey();
// Key click (SSRibbon2_Click): both the press and the release of a mouse
// gesture raise one; every other one sounds.
void SSRibbon2_Click(int k);
// The mouse is released over key k: the key goes up again.
void SSRibbon2_MouseUp(int k);
void FORMDZQ_KeyDown(int keyCode, int shift);
void FORMDZQ_KeyUp(int keyCode, int shift);

// Built-in key codes of layouts 1 and 2, the ones "zdy1" and "zdy2" ship with.
std::array<int, kKeyCount> builtinLayout(int layout);
// The layout file "zdyN" into the key codes; a missing, short or damaged
// file gives the built-in layout (layouts 3 and 4: that of layout 1).
// Returns true when the file itself was used.
bool loadLayoutFile(int layout);
// zdycp2_Click / ZDYCP_Click: the key codes into "zdy3" / "zdy4"; false when not written.
bool saveLayoutFile(int layout);
void ZDYJP_Click();  // custom-layout mode on or off
void FS0_Click();
void FS1_Click();
void FORMDZQ_Command5_Click();  // clear lingering sound

// --- Sliders --------------------------------------------------------------

// A slider moved to value: its change handler runs when the value changed.
void setSlider(Slider s, int value);
// The handler itself.
void sliderChanged(Slider s);
// Label1(0) clicked, or any label double-clicked: the first slider switches
// between the melody instrument and the drum note.
void FORMDZQ_Label1_Click(int index);
void FORMDZQ_Label1_DblClick(int index);

// --- Accompaniment --------------------------------------------------------

// Velocity of a melody note-on now (true) or of a mouse note-off (false).
int melodyVelocity(bool noteOn);
// 60000 / T, T the score's tempo during live entry, else the keyboard's.
int accompInterval();
void FORMDZQ_Timer1();
void FORMDZQ_Command7_Click();  // accompaniment on or off
void YZSBZLD_Click();   // following the beat's velocity
// The velocity window: metre m's beats b = 0..m-1 edited as 127 - slider value.
struct VelocityWindowState {
    int metre = 1;
    std::array<bool, 4> enabled{};
    std::array<int, 4> slider{};
    QString panel;
};
VelocityWindowState Form7_Load();
void Form7_VScroll1_Change(int beat, int sliderValue);

// --- Settings file and life cycle -----------------------------------------

// 预定: the keyboard defaults, then pan 64 on every channel.
void 预定();
void initdzq();
bool loadinidzq();
bool saveinidzq();
void YDyd_Click();
void BCSZ_Click();
// The window's load: recent list, settings file, controls, layout 1, converter reset.
void keyboardWindowLoad();
// Form_QueryUnload: ends live entry; false (close refused) while replaying.
bool keyboardQueryUnload();
// Form_Unload's sound and settings steps; the window's own steps are its caller's.
void keyboardUnload();
// BJYSDZ_Click's result: the chosen colour becomes the background.
void setKeyboardBackColor(int colour);

QString dzqIniPath();
QString layoutPath(int layout);

}  // namespace lumi
