// The shared data model of the editor.
//
// Every structure here is process-wide: created at start, read and written
// in place by every part of the program, living until exit.  They are
// gathered in one Model so that tests can reset the whole state at once.
#pragma once

#include "cellcodes.h"
#include "grid.h"
#include "settings_index.h"
#include "platform/vbnum.h"

#include <QString>
#include <QVariant>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace lumi {

// Element types whose value-initialised state is all zero bytes and that are
// trivially copied: their arrays can start on memory the system hands out
// zeroed, whose pages take no room until something is written into them.
template <typename T>
struct StartsAsZeroBytes : std::false_type {};

// Storage from calloc with value-initialisation left to the zeroed pages: a
// large table mostly never written (most scores use a few of its entries)
// stays off the resident memory instead of being filled with zeros at start.
template <typename T>
struct ZeroedPagesAllocator {
    using value_type = T;
    ZeroedPagesAllocator() = default;
    template <typename U>
    ZeroedPagesAllocator(const ZeroedPagesAllocator<U>&) {}
    T* allocate(size_t n) {
        if (void* p = std::calloc(n, sizeof(T))) return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* p, size_t) { std::free(p); }
    template <typename U>
    void construct(U*) {}  // already zero bytes, which is its value
    template <typename U, typename... A>
    void construct(U* p, A&&... a) { ::new (static_cast<void*>(p)) U(std::forward<A>(a)...); }
    template <typename U>
    bool operator==(const ZeroedPagesAllocator<U>&) const { return true; }
};

// A fixed array indexed Lo..Hi, as the original declared them; an index
// outside raises the subscript error.
template <typename T, int Lo, int Hi>
class OffsetArray {
public:
    static constexpr int lo = Lo;
    static constexpr int hi = Hi;
    T& operator[](int i) {
        if (i < Lo || i > Hi) throw VbError(VbErr::Subscript, "index " + std::to_string(i) + " out of range");
        return v_[static_cast<size_t>(i - Lo)];
    }
    const T& operator[](int i) const {
        if (i < Lo || i > Hi) throw VbError(VbErr::Subscript, "index " + std::to_string(i) + " out of range");
        return v_[static_cast<size_t>(i - Lo)];
    }
    static constexpr bool inRange(int i) { return i >= Lo && i <= Hi; }
    void fill(const T& x) { for (auto& e : v_) e = x; }
    auto begin() { return v_.begin(); }
    auto end() { return v_.end(); }

private:
    using Storage = std::conditional_t<StartsAsZeroBytes<T>::value, std::vector<T, ZeroedPagesAllocator<T>>, std::vector<T>>;
    Storage v_ = Storage(static_cast<size_t>(Hi - Lo + 1));
};

// Settings: 1701 single-precision values at fixed indices (see settings_index.h).
class SettingsArray {
public:
    float& operator[](int i) {
        if (i < 0 || i >= S::Size) throw VbError(VbErr::Subscript, "Settings index " + std::to_string(i));
        return v_[static_cast<size_t>(i)];
    }
    float operator[](int i) const {
        if (i < 0 || i >= S::Size) throw VbError(VbErr::Subscript, "Settings index " + std::to_string(i));
        return v_[static_cast<size_t>(i)];
    }
    // A stored flag, count or code as a whole number (halves to even).
    int32_t whole(int i) const { return toInt32((*this)[i]); }
    // The same brought into [lo, hi]: for the repaint and the geometry, which
    // must draw whatever a setting holds.
    int32_t wholeIn(int i, int32_t lo, int32_t hi) const { return std::clamp(clampToInt32((*this)[i]), lo, hi); }

private:
    std::array<float, S::Size> v_{};
};

struct LineRecord {
    int32_t HideLine = 0;
    int32_t ExtraSpacing = 0;
    int32_t BandHeight = 0;
    int32_t SystemRowCount = 0;
    int32_t SystemRowIndex = 0;
    int32_t SystemEndMark = 0;
    int32_t LineStaffGroup = 0;
    int32_t GroupOverride = 0;
    int32_t OwnSettings = 0;
    bool operator==(const LineRecord&) const = default;
};

// The settings in force from one settings marker on.
struct SettingsRecord {
    std::array<int32_t, 132> f{};
    int32_t& OwnSettings() { return f[0]; }
    int32_t& LinkedRecord() { return f[1]; }
    int32_t& BeatsPerBar() { return f[2]; }
    int32_t& BeatUnit() { return f[3]; }
    int32_t& Tempo() { return f[4]; }
    int32_t& OctaveRegister() { return f[5]; }
    int32_t& BeatAccents(int k) { return f[checked(6, k)]; }
    int32_t& PartPrograms(int k) { return f[checked(27, k)]; }
    int32_t& PartWaits(int k) { return f[checked(48, k)]; }
    int32_t& DrumFlags(int k) { return f[checked(69, k)]; }
    int32_t& PartLevels(int k) { return f[checked(90, k)]; }
    int32_t& StaffGroups(int k) { return f[checked(111, k)]; }
    bool isZero() const {
        for (auto x : f) if (x) return false;
        return true;
    }

private:
    static size_t checked(int base, int k) {
        if (k < 0 || k > 20) throw VbError(VbErr::Subscript, "part index " + std::to_string(k));
        return static_cast<size_t>(base + k);
    }
};
// Five thousand records, 2.6 MB; a score fills a handful.
template <>
struct StartsAsZeroBytes<SettingsRecord> : std::is_trivially_copyable<SettingsRecord> {};

struct RepeatEntry {
    std::array<int16_t, 4> v{};
};

struct FontSpec {
    QString name;
    int32_t size = 0;
    int32_t bold = 0;
    bool operator==(const FontSpec&) const = default;
};

// One saved cell of an undo step: where it was, the top display row shown
// when it was saved, and the four fields an undo gives back.
struct UndoRecord {
    uint8_t Column = 0;
    int16_t Row = 0;
    int16_t Line = 0;
    int16_t TopRow = 0;
    uint8_t Degree = 0;
    int16_t Code = 0;
    uint8_t Aux = 0;
    QString Text;
    // Set when the record holds the whole cell: then Back writes every field
    // of it back, not only the four above.
    bool HasWhole = false;
    ScoreCell Whole;
};
using SavedCell = UndoRecord;

// One undo or redo step.  Join and Back live with the undo rings
// (src/restructure/undo.cpp); whoever calls them links lumi_restructure.
struct Ctrlz {
    int32_t Count = 0;
    // How the next Back replays the step: 1 as undo, 2 as redo, 0 none.
    int32_t Ctrlbz = 0;
    std::vector<UndoRecord> cells;
    // The score's length (LastLine and the scroll bar's maximum) when the
    // edit made it longer: a replay finding the score at `LengthFound` gives
    // it `LengthGiven`, so an undo takes the growth back with the cells.
    struct Length {
        float lastLine = 0;
        int32_t scrollMax = 0;
        bool operator==(const Length&) const = default;
    };
    bool HasLength = false;
    Length LengthFound, LengthGiven;

    // Appends the cell (x, y, Line) as it is now: its Aux (yingl), Degree
    // (简谱音符, "jianpu note"), Code (主符号, "main symbol") and Text (文本串, "text string").
    void Join(int x, int y, int Line, uint8_t yingl, uint8_t 简谱音符, int16_t 主符号, const QString& 文本串);
    // Appends the whole cell, every field of it.
    void JoinWhole(int x, int y, int Line, const ScoreCell& c);
    // Writes the saved cells back, last first, scrolls to the saved top row
    // when the last one lies outside the view, and repaints.
    void Back();
};

// The colour holder of the extension lines.
struct SeZiClass {
    int32_t Value = 0xC0C0C0;
};

// What the settings-marker numbers of the grid were last made from, so that
// they are made again only after a change (NumberSettingsMarkersWhenChanged).
struct MarkerNumberingStamp {
    bool valid = false;
    uint64_t gridRevision = 0;
    int32_t voices = 0, lastLine = 0, firstColumn = 0, columnLimit = 0;
    float markerCount = 0;
    // The own-settings flag and the link of records 1.. of the numbered markers.
    std::vector<std::pair<int32_t, int32_t>> records;
    // Numberings run so far.
    int64_t numberings = 0;
};

constexpr int kLineRecordLast = 2000;
constexpr int kMarkerLast = 5000;
// The display maps run to 1999 and are built to LastLine + 8.
constexpr int kLastLineMax = 1991;

struct Model {
    Model();

    SettingsArray Settings;
    ScoreGridArray ScoreGrid;

    // Column bounds of a line: music in FirstColumn .. ColumnLimit - 1.
    int32_t ColumnLimit = 57;
    int32_t FirstColumn = 2;
    int32_t FirstNoteColumn = 3;
    // Columns between automatic bar lines.
    int32_t BarSpacingColumns = 18;

    OffsetArray<LineRecord, -1, kLineRecordLast> LineSettings;
    OffsetArray<SettingsRecord, 0, kMarkerLast> SettingsMarkers;
    OffsetArray<int32_t, -1, 1999> DisplayLineMap;
    OffsetArray<int32_t, -1, 1999> LineDisplayMap;
    // Key of each line in semitones above C.
    OffsetArray<int32_t, -1, 1200> KeyOffsets;
    std::vector<RepeatEntry> RepeatTable = std::vector<RepeatEntry>(13 * 67 * 3 * 17);
    RepeatEntry& repeatEntry(int a, int b, int c, int d);

    // Header texts.
    QString WorkTitle, CopyrightText, AdditionalInfo, ComposerText, LyricistText, HeaderText3, ScoreFileName;
    int32_t ImportedFromMidi = 0;
    // The file an import read the score from; a plain save never writes over it.
    QString ImportedSourcePath;
    // One text per score line; line l at index l + 10.
    std::vector<QString> LineTexts = std::vector<QString>(3011);
    QString& lineText(int line);
    OffsetArray<QString, 0, 39> VoiceLabels;
    OffsetArray<FontSpec, 0, 6> FontTable;
    QString TextFontName = QStringLiteral("細明體");
    QString FallbackFontName = QStringLiteral("Arial");

    OffsetArray<QString, 0, 49> MessageTable;
    OffsetArray<QString, 0, 40> TipTexts;
    // Recent score files and keyboard recordings; slot 6 is the filler that moves up.
    OffsetArray<QString, 1, 6> RecentScores;
    OffsetArray<QString, 1, 6> RecentRecordings;
    OffsetArray<int16_t, 0, 2000> ToolbarKeyTable;
    OffsetArray<int32_t, 0, 2000> SymbolTables;

    // Page geometry, in twips.
    int32_t LeftMargin = 600;
    int32_t TopOffset = 0;
    int32_t ColumnWidth = 180;
    int32_t ColumnWidth2 = 180;
    double LayerSpacing = 60;
    int32_t FirstLineTop = 2160;
    int32_t LinePitch = 1440;
    int32_t DefaultLineHeight = 1440;
    int16_t BandTop = 2580;
    int16_t BandBottom = 3060;
    int16_t HitOffset = 1020;
    int16_t MouseDownOffset = 1200;
    int32_t FirstRowIndent = 0;
    int32_t PageHeight = 16837;
    int32_t LineTextLayer = 27;
    std::array<int32_t, 4> LineButtonY{};
    // 1 while the printer is the output device of the repaint.
    int32_t PrintMode = 0;

    OffsetArray<float, 0, 39> PageSetupMirror;
    // The loading flag of the page-setup window (the mirror's element 1221).
    int32_t PageSetupMirrorLoading = 0;
    // The print adjustments of the paper and lines-per-page choices, twips:
    // horizontal and vertical shift of the page, change of the line pitch.
    std::array<int32_t, 3> PrintAdjust{0, 0, 105};

    // Per-run values kept outside Settings by the original.
    std::array<QVariant, 41> SessionVariants{};
    // The main window's background picture; never chosen = no value.
    std::optional<QString> BackgroundPicture;
    // The picture path a score file named (shown only when it is a picture
    // file, never taken into the settings file), and whether a file gave one.
    std::optional<QString> ScorePicture;
    bool ScorePictureRead = false;
    int32_t BackgroundColour = 0xFFFFFF;
    int16_t BarNumbersShown = 0;
    int16_t BarNumberNoBox = 0;
    int16_t BarNumberInterval = 0;
    SeZiClass SeZi;
    int32_t PlaySpeed = 4;
    // 1 while the MIDI output connection is open.
    int32_t MidiOutOpen = 0;
    int32_t CursorGlyph = 37;

    // Main window state the model drives.
    int32_t ScrollBarValue = 0;
    int32_t ScrollBarMax = 16;
    // Captions of the five recent-score menu items.
    OffsetArray<QString, 0, 4> RecentMenuCaptions;

    // The undo and redo rings, 31 slots each, and whether the undo command
    // ("a53", undofh) and the redo command ("a54", redofh) are enabled.
    std::vector<Ctrlz> UndoRing, RedoRing;
    bool undoButtonsEnabled = false;
    bool redoButtonEnabled = false;

    MarkerNumberingStamp MarkerNumbering;
};

// The process-wide model.
Model& model();
// Replaces the model with a freshly constructed one (tests).
void resetModel();

// What the rest of the program supplies to the model's procedures: the
// repaint, the fonts, the main window's controls.  Everything defaults to
// doing nothing, which is what a run without windows needs.
class ModelServices {
public:
    virtual ~ModelServices() = default;
    virtual void Drawwn(int column) {}
    virtual void BuildGlyphAtlas() {}
    virtual void CheckScoreFonts() {}
    virtual void XXSZ_Click() {}
    virtual void undoButtonsChanged(bool enabled) {}
    virtual void pageSetupForgetLayout() {}    // the page-setup window's 清除老版面
    virtual void pageSetupLoadControls() {}    // its load procedure
    virtual void pageSetupTakeOver() {}        // its 保留初始化
    virtual void scrollBarChanged(int value, int maximum) {}
    virtual void loadBackgroundPicture(const QString& path) {}
    virtual void resetChangePointSlider() {}
    virtual void placeRowControls() {}         // the text boxes, buttons and marks beside the rows
    virtual void DoNothing() {}
    virtual void jukeboxFolderScan() {}        // the jukebox window's folder scan at start
    virtual void keyboardDefaults() {}         // the keyboard window's defaults at start
    virtual void tipsWindowLoad() {}           // the start-up tips download
    virtual void SendProgramChanges(int part) {}  // channels and programs on the MIDI output
    virtual void Printye() {}                  // refreshes the status bar
};

ModelServices& services();
void setServices(std::shared_ptr<ModelServices> s);

}  // namespace lumi
