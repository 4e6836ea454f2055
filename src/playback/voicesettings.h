// The values behind the per-part playback settings window: instruments,
// percussion flags, playing styles, levels, staff groups, tempo, metre,
// register and beat accents, all kept in Settings, and the change points at
// which they change in the course of the score (records of SettingsMarkers).
// The window (src/app) shows what this says and calls it from its handlers.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <map>

namespace lumi {

namespace VS {
constexpr int ListSelecting = 1124;  // 1 while the window selects a list entry itself: no preview
constexpr int StaffGroup0 = 1148;    // staff group of part p at 1148 + p
}  // namespace VS

// Which of the two lists edits the selected part.
enum class VoiceList { Instruments, Drums };

struct VoiceRowView {
    bool enabled = false;
    QString kindText;  // "普通樂器" or "打擊樂器"
    QString modeText;  // "演奏方式 0" / "演奏方式 1"
    QString nameText;  // the list entry of the part's program or drum key; empty when outside the list
    int level = 0;
    int group = 0;     // 1 group one, 2 group two, 3 piano-type joined staff, else none
};

class VoiceSettings {
public:
    // The window's load: applied flag cleared, slider range 0..Settings[1137],
    // slider at 0 and change point 0 loaded.
    void load();

    // Rows and sliders as the controls show them.
    VoiceRowView row(int part) const;
    bool accentEnabled(int beat) const;
    int accent(int beat) const;
    int tempo() const;
    int octave() const;
    int beatsPerBar() const;
    int beatUnit() const;
    bool groupBarsNotJoinedChecked() const;
    // The part the lists edit, which list is enabled and its selected entry (-1 none).
    int selectedPart() const;
    VoiceList activeList() const;
    int listSelection() const;

    // Handlers.
    void selectPart(int part);
    void chooseInstrument(int index);
    void chooseDrum(int index);
    void toggleKind(int part);
    void toggleMode(int part);
    void setGroup(int part, int group, bool checked);
    void setGroupBarsNotJoined(bool checked);
    void setAccent(int beat, int value);
    void setLevel(int part, int value);
    void setTempo(int value);
    void setOctave(int value);
    void setBeatsPerBar(int value);
    void setBeatUnit(int value);
    void silence();  // "消除餘音"

    // Change points.
    int slider() const { return slider_; }
    int sliderMax() const { return sliderMax_; }
    void setSlider(int k);      // moves and loads point k when it has settings of its own
    void apply();               // "生效"
    void clear();               // "清除"
    void previous();            // "向左"
    void next();                // "向右"
    bool applied() const { return applied_; }

    // Closing: when nothing was applied, stores what the user changed into
    // the points where it was changed; sends every part's program and
    // silences the output.  True when the window is only hidden (the default
    // run option), false when it is to be unloaded.
    bool queryUnload();

    // Stores the current settings into record k / loads record k (when it has settings of its own).
    static void storeRecord(int k);
    static bool loadRecord(int k);

private:
    void selectEntry(int part);
    float get(int i) const;
    int whole(int i) const;
    // Stores a value the user set, and notes it for the point the slider shows.
    void put(int i, int v);
    bool isDrum(int part) const;
    QString entryName(int part) const;
    void readyDrums() const;
    void storeEdits();

    // The values the user changed, by change point: closing stores these, not
    // what Settings hold by then (a repaint leaves the last drawn marker's there).
    std::map<int, std::map<int, int>> edits_;
    int slider_ = 0;
    int sliderMax_ = 0;
    bool applied_ = false;
    int selection_ = -1;
    VoiceList list_ = VoiceList::Instruments;
};

// The window's texts in the order the text procedure sets them.
struct VoiceSettingsTexts {
    QString caption, check4, command7, command6, command5, command3, command2, command1;
    std::array<QString, 4> headings;      // SSPanel4(0..3)
    std::array<QString, 16> partOptions;  // SSOption1(i)
    QString modePanel, kindPanel;         // SSPanel3(i), SSPanel1(i) until the rows are filled
    std::array<QString, 2> label16, label18, label20;
    QString label1, label2, label3, label4, label5;
    QStringList list1, list2;
};
VoiceSettingsTexts SetVoiceSettingsTexts();

}  // namespace lumi
