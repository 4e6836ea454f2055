#include "compiler.h"

#include "markers.h"
#include "model/model.h"

#include <QString>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace lumi {

namespace {

// Positions in the bar are counted in whole ticks, so that a bar of triplets,
// quintuplets and dotted notes adds up exactly.  One beat is 53760 ticks: every
// duration mark (1/8 .. 4 quarters), tuplet factor (3/2, 2/3, 3/4, 4/5, 4/7)
// and dot (1/2, 3/4) is a whole number of them.
constexpr int64_t kTicksPerBeat = 53760;
// Ticks of one quarter note's advance per unit of the beat unit, divided by 8:
// a note of N8 eighths advances by BeatUnit * N8 * kTicksPerEighthUnit ticks.
constexpr int64_t kTicksPerEighthUnit = kTicksPerBeat / 32;

constexpr int kRowLo = -5;
constexpr int kRowHi = 39;
constexpr int kRows = kRowHi - kRowLo + 1;
constexpr int kMaxParts = 16;
constexpr int kVelocityBeats = 17;

using RowInts = std::array<int32_t, kRows>;

inline int rowSlot(int row) {
    if (row < kRowLo || row > kRowHi) throw VbError(VbErr::Subscript, "compiler row " + std::to_string(row));
    return row - kRowLo;
}

// Rows lo..hi as bits of row slots.
constexpr uint64_t slotBits(int lo, int hi) { return ((uint64_t{1} << (hi - lo + 1)) - 1) << (lo - kRowLo); }

struct TieRecord {
    int32_t column = 0, row = 0, line = 0;
    int64_t duration = 0;
    int64_t sound = 0;
    uint8_t velocity = 0;
};

// The state that a compile carries from line to line of a part.  Each compiler
// has its own; the pitch memos outlive a compile (they are read only while the
// accidental of their kind is in force).
struct CompilerState {
    int64_t BeatPosition = 0;    // ticks since the last bar sign
    int64_t BarEndPosition = 0;  // unwrapped position after the last note
    int64_t PickupStartTicks = 0;
    int32_t CurrentRegister = 0, RegisterOffset = 0, SavedRegister = 0;
    int32_t TupletOn = 0, TupletNumber = 0;
    int32_t SlurOn = 0, LegatoOnce = 0, StaccatoOnce = 0, FermataOnce = 0;
    RowInts HeadSharp{}, HeadDoubleSharp{}, HeadFlat{}, HeadDoubleFlat{}, HeadNatural{};
    RowInts BarSharp{}, BarDoubleSharp{}, BarFlat{}, BarDoubleFlat{}, BarNatural{};
    RowInts SharpPitch{}, FlatPitch{}, HeadFlatPitch{}, NaturalPitch{};
    RowInts TieState{};
    std::array<TieRecord, kRows> TieSum{};
    std::array<std::array<int32_t, kMaxParts + 1>, 12> SignCounter{};
    // A part's first bar may be a pickup shorter than the metre.  An empty first
    // bar takes as long as the first bars of the parts that sound in it, which
    // are known only once every part is compiled.
    struct EmptyFirstBar {
        int column = 0, line = 0, part = 0;
        double perTick = 0;  // the bar's unit (milliseconds or quarters) per tick
    };
    bool FirstBarPending = false;
    std::array<int64_t, kMaxParts + 1> FirstBarTicks{};
    std::vector<EmptyFirstBar> EmptyFirstBars;
    // The export's tied notes: the length each takes in its own bar, in its own
    // units, before the tie's sum replaced it (start) or zeroed it (the others).
    std::unordered_map<uint64_t, float> TiedOwnDuration;

    // One bit a row slot: set while the row may hold a line-head sharp, double
    // sharp, flat or double flat (headRows), or an in-bar accidental
    // (barRows).  A clear bit says the row has none, so a note's pitch and the
    // clearing at every bar line need not look at the tables.
    uint64_t headRows = 0, barRows = 0;

    void eraseRowTables() {
        for (RowInts* a : {&HeadSharp, &HeadDoubleSharp, &HeadFlat, &HeadDoubleFlat, &HeadNatural, &BarSharp,
                           &BarDoubleSharp, &BarFlat, &BarDoubleFlat, &BarNatural, &TieState})
            a->fill(0);
        headRows = barRows = 0;
        TieSum.fill(TieRecord{});
        for (auto& k : SignCounter) k.fill(0);
    }
    void clearRowFlags() {
        constexpr uint64_t rows = slotBits(0, 39);
        if (headRows & rows) {
            for (int r = 0; r <= 39; ++r) {
                const int i = rowSlot(r);
                HeadSharp[i] = HeadDoubleSharp[i] = HeadFlat[i] = HeadDoubleFlat[i] = 0;
            }
        }
        headRows &= ~rows;
    }
    void clearRowMark(int row) {
        const int i = rowSlot(row);
        BarDoubleSharp[i] = BarSharp[i] = BarFlat[i] = BarDoubleFlat[i] = BarNatural[i] = 0;
        barRows &= ~(uint64_t{1} << i);
    }
    void clearRowMarks() {
        constexpr uint64_t rows = slotBits(-3, 34);
        if (barRows & rows)
            for (int r = -3; r <= 34; ++r) clearRowMark(r);
        barRows &= ~rows;
    }
};

uint64_t cellKey(int c, int r, int l) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(l)) << 32) | (static_cast<uint64_t>(static_cast<uint16_t>(r)) << 16) |
           static_cast<uint16_t>(c);
}

CompilerState& playbackState() {
    static CompilerState s;
    return s;
}
CompilerState& exportState() {
    static CompilerState s;
    return s;
}
std::vector<CompileWarning>& warnings() {
    static std::vector<CompileWarning> w;
    return w;
}

const QString& tupletHead() { static const QString s = QStringLiteral("357头"); return s; }
const QString& tupletTail() { static const QString s = QStringLiteral("357尾"); return s; }
const QString& slurHead() { static const QString s = QStringLiteral("圆滑头"); return s; }
const QString& slurTail() { static const QString s = QStringLiteral("圆滑尾"); return s; }
const QString& tieHead() { static const QString s = QStringLiteral("延音头"); return s; }
const QString& tieTail() { static const QString s = QStringLiteral("延音尾"); return s; }

// Notes and rests: -6, -5, -3, -2, -1, 1, 2, 3 and 20, one bit each from -6 on.
constexpr bool isNoteCode(int code) {
    constexpr uint32_t notes = 0b100'0000'0000'0000'0011'1011'1011u;
    return static_cast<unsigned>(code + 6) < 32 && (notes >> (code + 6) & 1) != 0;
}
// The note bands: rows 23, 17, 11, 5 and -1, one bit each from -1 on.
constexpr bool isBandRow(int row) {
    constexpr uint32_t bands = (1u << 0) | (1u << 6) | (1u << 12) | (1u << 18) | (1u << 24);
    return static_cast<unsigned>(row + 1) < 32 && (bands >> (row + 1) & 1) != 0;
}

// The duration marks 64..69 in their order, then every other code (a plain quarter).
constexpr int markClass(int code) { return code >= 64 && code <= 69 ? code - 64 : 6; }
constexpr int kMarkClasses = 7;
// A duration mark as eighths of a quarter note's value: N = eighths / 8.
constexpr std::array<int, kMarkClasses> kMarkEighths{4, 2, 1, 16, 24, 32, 8};
constexpr int markEighths(int code) { return kMarkEighths[static_cast<size_t>(markClass(code))]; }

struct Tuplet {
    float factor = 1.0f;
    int num = 1, den = 1;
    bool valid = false;
};
Tuplet tupletOf(int number) {
    switch (number) {
        case 2: return {1.5f, 3, 2, true};
        case 3: return {2.0f / 3.0f, 2, 3, true};
        case 4: return {0.75f, 3, 4, true};
        case 5: return {4.0f / 5.0f, 4, 5, true};
        case 6: return {4.0f / 6.0f, 2, 3, true};
        case 7: return {4.0f / 7.0f, 4, 7, true};
        default: return {};
    }
}

int16_t clamp16(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<int16_t>(std::clamp(roundHalfEven(v), -32768.0, 32767.0));
}
int64_t clampSum(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<int64_t>(std::clamp(roundHalfEven(v), -2147483648.0, 2147483647.0));
}
uint8_t clampKey(int key) { return static_cast<uint8_t>(std::clamp(key, 0, 127)); }

// A result is written only when it changed, so that compiling a score again
// leaves the memory of its cells clean (a float by its bits: 0 and -0 differ).
template <class T>
void store(T& field, T value) {
    if (field != value) field = value;
}
void store(float& field, float value) {
    if (std::bit_cast<uint32_t>(field) != std::bit_cast<uint32_t>(value)) field = value;
}

class Compiler {
public:
    Compiler(CompilerState& st, bool forExport)
        : m_(model()), s_(m_.Settings), g_(m_.ScoreGrid), st_(st), export_(forExport) {}

    void compileAll();
    void compileLine(int part, int line);

private:
    // --- cell access, bounded: cells outside the grid read as empty and take no writes.
    const ScoreCell& at(int c, int r, int l) const { return g_.getOrEmpty(c, r, l); }
    ScoreCell* ref(int c, int r, int l) { return g_.find(c, r, l); }
    int16_t codeAt(int c, int r, int l) const { return at(c, r, l).Code; }
    // A cell some rows after (+) or before (-) a note cell of the column pass,
    // whose rows lie side by side: the octave row before a band row (-1..23)
    // and the duration row after it are in the same column.
    // The cell some rows above or below one of the line scanLine is compiling.
    const ScoreCell& besideInColumn(int c, int r, int rows) const {
        const int at = r + rows;
        if (at < Row::Lowest || at > Row::Highest) return ScoreGridArray::emptyCell();
        const ScoreCell* const row = lineRows_[at - Row::Lowest];
        return row ? row[c - g_.firstColumn()] : ScoreGridArray::emptyCell();
    }

    int voices() const { return std::clamp(s_.whole(S::VoiceCount), 1, kMaxParts); }
    // Asked for at every note: worked out again only when the metre changed.
    int64_t barTicks() const {
        const float beats = s_[S::BeatsPerBar];
        if (!(beats == barTicksBeats_)) {
            barTicksBeats_ = beats;
            barTicks_ = std::llround(static_cast<double>(beats) * kTicksPerBeat);
        }
        return barTicks_;
    }
    // The advance of a note of the given tick unit, scaled (1, 0.5, 0.75).
    int64_t advance(int64_t unit, double scale) const {
        return std::llround(static_cast<double>(s_[S::BeatUnit]) * static_cast<double>(unit) * scale);
    }
    float tempo() const { return std::max(1.0f, s_[S::Tempo]); }
    void setRegister() {
        const uint32_t bits = std::bit_cast<uint32_t>(s_[S::OctaveRegister]);
        if (!registerKnown_ || bits != registerBits_ || st_.RegisterOffset != registerOffset_) {
            registerValue_ = clampToInt32(static_cast<double>(s_[S::OctaveRegister]) + st_.RegisterOffset);
            registerBits_ = bits;
            registerOffset_ = st_.RegisterOffset;
            registerKnown_ = true;
        }
        st_.CurrentRegister = registerValue_;
    }

    // What the notes work out from settings is kept with the bits of the
    // settings it came from and worked out again only when they changed: a
    // change is always seen, and a setting that stays costs a compare.
    struct WholeMemo {
        int index = -1;
        uint32_t bits = 0;
        int32_t value = 0;
    };
    // The setting as a whole number; it throws where the plain read would.
    int32_t whole(int index, WholeMemo& memo) const {
        if (index != memo.index || std::bit_cast<uint32_t>(s_[index]) != memo.bits) readWhole(index, memo);
        return memo.value;
    }
    [[gnu::noinline]] void readWhole(int index, WholeMemo& memo) const {
        memo.value = s_.whole(index);
        memo.index = index;
        memo.bits = std::bit_cast<uint32_t>(s_[index]);
    }
    int32_t pickupState() const { return whole(S::PickupState, pickupMemo_); }
    // The lengths of a note of a duration mark without tuplet, fermata, slur,
    // legato, staccato, dot or tie: for the tempo, gate and beat unit in force.
    struct PlainLengths {
        float duration = 0;
        int16_t sound = 0;
        int64_t unit = 0, advance = 0;
    };
    const PlainLengths& plainLengths(int markCode) {
        const uint64_t key[2] = {settingBits(S::Tempo, S::GateFactor), settingBits(S::GateAdjust, S::BeatUnit)};
        if (key[0] != lengthsKey_[0] || key[1] != lengthsKey_[1]) {
            lengthsKey_[0] = key[0];
            lengthsKey_[1] = key[1];
            lengthsKnown_ = 0;
        }
        const int k = markClass(markCode);
        if (!(lengthsKnown_ >> k & 1)) workOutLengths(k);
        return lengths_[static_cast<size_t>(k)];
    }
    [[gnu::noinline]] void workOutLengths(int markClass);
    // The bits of two settings side by side.
    uint64_t settingBits(int a, int b) const {
        return std::bit_cast<uint32_t>(s_[a]) | uint64_t{std::bit_cast<uint32_t>(s_[b])} << 32;
    }
    // The velocity of a note starting in beat k (0..16) of the bar.
    uint8_t beatVelocity(int k, int part) {
        VelocityMemo& memo = velocities_[static_cast<size_t>(k)];
        const uint64_t key = settingBits(S::BeatAccent(k), S::PartLevel(part - 1));
        const uint32_t factor = std::bit_cast<uint32_t>(s_[S::VelocityFactor]);
        if (!memo.known || key != memo.key || factor != memo.factor) workOutVelocity(k, part);
        return memo.value;
    }
    [[gnu::noinline]] void workOutVelocity(int k, int part);

    bool scanLine(int part, int line);
    bool dispatch(ScoreCell& cell, int code, int c, int r, int l, int part);
    void noteRule(ScoreCell& cell, int c, int r, int l, int part);
    // A note of the kind that most notes are (see PlainLengths), in one pass
    // that writes only the results that changed.
    void plainNote(ScoreCell& cell, int c, int r, int l, int part);
    int pitch(const ScoreCell& cell, int c, int r, int part);
    // The key after the accidentals in force in the note's row slot i (t: its
    // pitch before them, shifted: with the octave shift).
    [[gnu::noinline]] int accidentalKey(const ScoreCell& cell, int c, int i, int t, int shifted);
    void velocity(ScoreCell& cell, int part);
    void accidentalCell(int code, int c, int r);
    void dotCell(int c, int r, int l);
    void tieStep(ScoreCell& cell, int c, int r, int l);
    void endTie(int r);
    bool barSign(ScoreCell& sign, int code, int c, int r, int l, int part);
    // The settings marker of a bar sign (the cell at c, r, l).
    void applyMarker(const ScoreCell& sign, int c, int r, int l);
    void record(int kind, int number, int part, int c, int r, int l, bool clearDone);
    int nextNumber(int kind, int part, int c, int r, int l);
    // Pairs a repeat end with the latest unmatched repeat start of the part;
    // returns the start's number, or 0 when every start is matched.
    int matchRepeatEnd(int part);
    // An empty bar takes its bar's length while another part of the system
    // has a note or rest in the same columns.
    bool otherPartSoundsInBar(int part, int line, int firstColumn, int lastColumn) const;
    float emptyBarLength() const;
    // The dots that follow a note in its row, as a share of its length.
    double dotShare(const ScoreCell& cell, int c, int r, int l, bool withOwnDot) const;
    void wrapPosition() {
        const int64_t bar = barTicks();
        if (st_.BeatPosition >= bar) st_.BeatPosition -= bar;
        if (!export_ && st_.BeatPosition >= bar) st_.BeatPosition -= bar;
    }

    Model& m_;
    SettingsArray& s_;
    ScoreGridArray& g_;
    CompilerState& st_;
    const bool export_;
    mutable float barTicksBeats_ = std::numeric_limits<float>::quiet_NaN();
    mutable int64_t barTicks_ = 0;
    bool registerKnown_ = false;
    uint32_t registerBits_ = 0;
    int32_t registerOffset_ = 0, registerValue_ = 0;
    mutable WholeMemo pickupMemo_, drumMemo_, octaveShiftMemo_;
    std::array<PlainLengths, kMarkClasses> lengths_{};
    std::array<uint64_t, 2> lengthsKey_{};  // Tempo, GateFactor, GateAdjust, BeatUnit
    unsigned lengthsKnown_ = 0;             // one bit a mark class
    struct VelocityMemo {
        bool known = false;
        uint8_t value = 0;
        uint32_t factor = 0;
        uint64_t key = 0;  // the beat's accent and the part's level
    };
    std::array<VelocityMemo, kVelocityBeats> velocities_{};

    // The lines between a line of a part and its next in a whole compile (0: one line).
    int nextLineStride_ = 0;
    const ScoreCell* const* lineRows_ = nullptr;  // the rows of the line scanLine is compiling
    // Line-pass variables: they start empty for every line.
    int prevColumn_ = 0, prevLine_ = 0;
    int64_t prevPosition_ = 0;
    // The last note's advance per unit of the beat unit, in ticks (0: no note yet).
    int64_t unit_ = 0;
    // Per row, the column of the last tied continuation note of this pass, so that
    // a dot cell after it still moves the position.
    RowInts continuation_{};
    // The column of the line's last bar sign, and whether the bar since holds a note or rest.
    int barStartColumn_ = 0;
    bool barHasNote_ = false;
};

// How many columns ahead of the pass their cells are fetched.
constexpr int kPrefetchAhead = 4;

// Rows -3..35, as bits of ScoreGridArray::rowsWritten.
constexpr uint64_t kScannedRows = ((uint64_t{1} << (35 - -3 + 1)) - 1) << (-3 - Row::Lowest);
constexpr uint64_t kFillCounterBit = uint64_t{1} << (Row::FillCounter - Row::Lowest);

// The octave and duration marks above and below a note: no rule of their own.
constexpr bool isNoteMark(int code) { return code >= 58 && code <= 69; }

constexpr bool endsBarCode(int code) { return code == 4 || code == 241 || code == 242 || (code >= 244 && code <= 251); }

void Compiler::compileAll() {
    warnings().clear();
    st_.eraseRowTables();
    std::fill(m_.RepeatTable.begin(), m_.RepeatTable.end(), RepeatEntry{});
    s_[S::StartJumpCount] = 0;
    s_[S::DsJumpCount] = 0;
    s_[S::DcJumpCount] = 0;
    st_.RegisterOffset = 0;
    ApplyInitialSettings(0);
    for (int kind = 0; kind <= 8; ++kind)
        for (int number = 0; number <= 32; ++number)
            for (int copy = 0; copy <= 2; ++copy)
                for (int part = 1; part <= kMaxParts; ++part) {
                    RepeatEntry& e = m_.repeatEntry(kind, number, copy, part);
                    e.v[1] = static_cast<int16_t>(m_.FirstColumn);
                    e.v[3] = static_cast<int16_t>(part - 1);
                }
    setRegister();
    s_[S::OctaveShift] = 0;
    st_.SavedRegister = st_.CurrentRegister;
    st_.BeatPosition = 0;
    st_.FirstBarTicks.fill(0);
    st_.EmptyFirstBars.clear();
    st_.TiedOwnDuration.clear();

    const int parts = voices();
    const int lastLine = s_.whole(S::LastLine);
    nextLineStride_ = parts;
    for (int part = 1; part <= parts; ++part) {
        m_.KeyOffsets[0] = 0;
        st_.CurrentRegister = st_.SavedRegister;
        st_.RegisterOffset = 0;
        // Every part starts with the settings of point 0, not with those the
        // previous part's last marker left: the export as the player.
        ApplyInitialSettings(1);
        s_[S::OctaveShift] = 0;
        st_.BeatPosition = 0;
        st_.BarEndPosition = 0;
        s_[S::PickupState] = 1;
        st_.PickupStartTicks = 0;
        st_.FirstBarPending = true;
        st_.TupletOn = st_.SlurOn = st_.LegatoOnce = st_.FermataOnce = st_.StaccatoOnce = 0;
        // A tie left open at the end of one part must not silence the notes of the next.
        st_.TieState.fill(0);
        st_.clearRowFlags();
        st_.clearRowMarks();
        for (int l = 0; l <= lastLine; l += parts) compileLine(part, l + part - 1);
    }
    for (const CompilerState::EmptyFirstBar& e : st_.EmptyFirstBars) {
        int64_t ticks = 0;
        for (int q = 1; q <= parts; ++q)
            if (q != e.part) ticks = std::max(ticks, st_.FirstBarTicks[static_cast<size_t>(q)]);
        if (ScoreCell* sign = ref(e.column, Row::BarRow, e.line); sign && ticks > 0)
            sign->EmptyBarLength = static_cast<float>(static_cast<double>(ticks) * e.perTick);
    }
}

void Compiler::compileLine(int part, int line) {
    if (part < 1 || part > kMaxParts) return;
    if (line < g_.firstLine() || line > g_.lastLine()) return;
    prevColumn_ = prevLine_ = 0;
    prevPosition_ = 0;
    unit_ = 0;
    continuation_.fill(-1);
    for (;;) {
        if (pickupState() == 2) {
            st_.eraseRowTables();
            st_.RegisterOffset = 0;
            st_.CurrentRegister = st_.SavedRegister;
            prevColumn_ = prevLine_ = 0;
            prevPosition_ = 0;
            continuation_.fill(-1);
            st_.BeatPosition = st_.PickupStartTicks;
            s_[S::PickupState] = 0;
        }
        if (!scanLine(part, line)) return;
    }
}

// Asks for the cells of column k of a line that the pass reads: the fill
// counter and the rows written, of which the lowest and the highest stand for
// the rest (a note's three rows lie within them).  Always inlined: on its own,
// a function of loads and prefetches counts as pure and its calls are dropped.
[[gnu::always_inline]] inline void prefetchColumn(const ScoreCell* const* rows, const uint64_t* written, size_t k,
                                                  size_t offset) {
    const uint64_t bits = written[k];
    if (!(bits & kFillCounterBit)) return;
    __builtin_prefetch(&rows[Row::FillCounter - Row::Lowest][k + offset]);
    if (const uint64_t scanned = bits & kScannedRows) {
        __builtin_prefetch(&rows[std::countr_zero(scanned)][k + offset]);
        __builtin_prefetch(&rows[63 - std::countl_zero(scanned)][k + offset]);
    }
}

// Returns true when a pickup restart asks for the line to be compiled again.
bool Compiler::scanLine(int part, int line) {
    const uint64_t* written = g_.lineRowsWritten(line);
    if (!written) return false;
    barStartColumn_ = m_.FirstColumn - 1;
    barHasNote_ = false;
    // Only the columns inside the grid hold anything.
    const int first = std::max(m_.FirstColumn, g_.firstColumn());
    const int limit = std::min<int64_t>(m_.ColumnLimit, int64_t{g_.lastColumn()} + 1);
    if (first >= limit) return false;
    const size_t offset = static_cast<size_t>(first - g_.firstColumn());
    written += offset;
    // Each row of a line is its columns side by side; a row named in a
    // column's written rows is always stored.
    const ScoreCell* const* const stored = g_.lineRows(line);
    lineRows_ = stored;
    const size_t width = static_cast<size_t>(limit - first);
    // A long score's lines are far apart in memory: at the end of the line,
    // the cells of the line the pass goes on with are asked for.
    const uint64_t* nextWritten = nextLineStride_ > 0 ? g_.lineRowsWritten(line + nextLineStride_) : nullptr;
    const ScoreCell* const* nextStored = nullptr;
    if (nextWritten) {
        nextWritten += offset;
        nextStored = g_.lineRows(line + nextLineStride_);
        __builtin_prefetch(nextWritten);
    }
    ScoreCell* const* cells = nullptr;  // taken writable at the first column with something to compile
    for (int c = first; c < limit; ++c) {
        const size_t k = static_cast<size_t>(c - first);
        if (k + kPrefetchAhead < width) prefetchColumn(stored, written, k + kPrefetchAhead, offset);
        else if (nextWritten) prefetchColumn(nextStored, nextWritten, k + kPrefetchAhead - width, offset);
        // A row never handed out writable holds no code: without a fill
        // counter ever written the column counts as empty, and without codes
        // in the rows compiled it has nothing to compile.
        const uint64_t rows = written[k];
        if (!(rows & kFillCounterBit) || !(rows & kScannedRows)) continue;
        if (stored[Row::FillCounter - Row::Lowest][k + offset].Code == 0) continue;
        if (!cells) cells = g_.lineRowsForResults(line);
        for (uint64_t scan = rows & kScannedRows; scan != 0; scan &= scan - 1) {
            const int bit = std::countr_zero(scan);
            const int r = bit + Row::Lowest;
            ScoreCell& cell = cells[bit][k + offset];
            const int code = cell.Code;
            if (code == 0) continue;
            if (isNoteCode(code)) {
                if (isBandRow(r)) noteRule(cell, c, r, line, part);
                continue;
            }
            if (!isNoteMark(code) && dispatch(cell, code, c, r, line, part)) return true;
            if (r != Row::BarRow) {
                store(cell.Key, uint8_t{0});
                store(cell.Duration, 0.0f);
            }
        }
    }
    return false;
}

// The rules of every code but a note's and its octave and duration marks'.
bool Compiler::dispatch(ScoreCell& cell, int code, int c, int r, int l, int part) {
    switch (code) {
        case 4:
        case 241: case 242: case 243: case 244: case 245: case 246: case 247:
        case 248: case 249: case 250: case 251: case 253:
            return barSign(cell, code, c, r, l, part);
        case 7: dotCell(c, r, l); break;
        case 8: case 9: case 10: case 12: case 13: accidentalCell(code, c, r); break;
        case 16:
            st_.TupletOn = 1;
            st_.TupletNumber = cell.Aux;
            break;
        case 17: st_.TupletOn = 0; break;
        case 19:
            m_.KeyOffsets[0] = cell.Degree - 2;
            st_.clearRowFlags();
            break;
        case 30: st_.SlurOn = 1; break;
        case 31: st_.SlurOn = 0; break;
        case 32: st_.TieState[rowSlot(r)] = 1; break;
        case 33: endTie(r); break;
        case 34: {
            const int n = nextNumber(9, part, c, r, l);
            if (ScoreCell* bar = ref(c, Row::BarRow, l)) bar->Degree = static_cast<uint8_t>(n);
            if (n > 0) record(9, n, part, c, r, l, true);
            break;
        }
        case 35: {
            const int n = nextNumber(10, part, c, r, l);
            if (ScoreCell* bar = ref(c, Row::BarRow, l)) {
                bar->Aux = static_cast<uint8_t>(n);
                bar->Degree = 0;
            }
            if (n > 0) record(10, n, part, c, r, l, false);
            break;
        }
        case 96: {
            const RepeatEntry& before = m_.repeatEntry(12, 2, 1, part);
            cell.Aux = 1;
            cell.Velocity = static_cast<uint8_t>(before.v[1]);
            cell.SoundLength = before.v[3];
            break;
        }
        case 100: s_[S::VelocityFactor] = export_ ? 1.1f : s_[S::AccentAdjust]; break;
        case 103:
            st_.StaccatoOnce = 1;
            st_.LegatoOnce = 0;
            break;
        case 105:
            st_.LegatoOnce = 1;
            st_.StaccatoOnce = 0;
            break;
        case 127:
            st_.RegisterOffset -= 1;
            setRegister();
            if (export_) st_.CurrentRegister = std::clamp(st_.CurrentRegister, -3, 4);
            else if (st_.RegisterOffset < -3) st_.RegisterOffset = -3;
            break;
        case 129:
            st_.RegisterOffset += 1;
            setRegister();
            if (export_) st_.CurrentRegister = std::clamp(st_.CurrentRegister, -3, 4);
            else if (st_.RegisterOffset > 4) st_.RegisterOffset = 4;
            break;
        case 135: s_[S::OctaveShift] = 1; break;
        case 137: s_[S::OctaveShift] = -1; break;
        case 141: st_.FermataOnce = 1; break;
        default: break;
    }
    return false;
}

void Compiler::accidentalCell(int code, int c, int r) {
    st_.clearRowMark(r);
    if (c < m_.FirstNoteColumn) {
        RowInts* head = code == 8    ? &st_.HeadSharp
                        : code == 9  ? &st_.HeadFlat
                        : code == 10 ? &st_.HeadDoubleFlat
                        : code == 12 ? &st_.HeadNatural
                                     : &st_.HeadDoubleSharp;
        for (int k = r - 21; k <= r + 21; k += 7)
            if (k >= -3 && k <= 34) {
                (*head)[rowSlot(k)] = 1;
                // A line-head natural is kept but never read by a note.
                if (code != 12) st_.headRows |= uint64_t{1} << rowSlot(k);
            }
    } else {
        RowInts* bar = code == 8    ? &st_.BarSharp
                       : code == 9  ? &st_.BarFlat
                       : code == 10 ? &st_.BarDoubleFlat
                       : code == 12 ? &st_.BarNatural
                                    : &st_.BarDoubleSharp;
        (*bar)[rowSlot(r)] = 1;
        st_.barRows |= uint64_t{1} << rowSlot(r);
    }
}

// The semitones of a scale degree (Degree 1..64) above the register's do, and
// the rest (128); -1 for every other value, whose step follows from its row.
constexpr std::array<int8_t, 256> kDegreeSteps = [] {
    std::array<int8_t, 256> steps{};
    steps.fill(-1);
    steps[1] = 1;
    steps[2] = 3;
    steps[4] = 5;
    steps[8] = 6;
    steps[16] = 8;
    steps[32] = 10;
    steps[64] = 12;
    steps[128] = 0;
    return steps;
}();
// The octave marks 58..63: three up to three down.
constexpr std::array<int, 6> kOctaveSteps{36, 24, 12, -12, -24, -36};
constexpr int octaveSteps(int code) {
    return code >= 58 && code <= 63 ? kOctaveSteps[static_cast<size_t>(code - 58)] : 0;
}

inline int Compiler::pitch(const ScoreCell& cell, int c, int r, int part) {
    const int keyOffset = m_.KeyOffsets[0];
    // Registers come from files and settings: kept within a range whose sums cannot overflow.
    auto bounded = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -1000000, 1000000)); };
    const int base = bounded(12LL * st_.CurrentRegister + 59);
    int s = kDegreeSteps[cell.Degree];
    if (s < 0) {
        const int d = (r + keyOffset) % 7;
        s = 2 * d - (d >= 3 ? 1 : 0);
    }
    s += octaveSteps(besideInColumn(c, r, -1).Code);
    const bool drum = whole(S::DrumFlag(part - 1), drumMemo_) == 1;
    const int t = drum ? base + s : base + keyOffset + s;
    const int shifted = bounded(static_cast<int64_t>(t) + 12LL * whole(S::OctaveShift, octaveShiftMemo_));
    const int i = rowSlot(r);
    const int key = ((st_.headRows | st_.barRows) >> i & 1) != 0 ? accidentalKey(cell, c, i, t, shifted) : shifted;
    s_[S::OctaveShift] = 0;
    return key;
}

int Compiler::accidentalKey(const ScoreCell& cell, int c, int i, int t, int shifted) {
    // The cell left of it, in the same row's storage when that column is in the grid.
    const int left = c - 1 >= g_.firstColumn() ? (&cell)[-1].Code : 0;
    int key = shifted;
    if (st_.HeadDoubleSharp[i]) key = shifted + 2;
    if (st_.HeadSharp[i]) key = shifted + 1;
    if (st_.BarDoubleSharp[i]) key = shifted + 2;
    if (st_.BarSharp[i]) {
        if (left == 8) st_.SharpPitch[i] = t;
        if (st_.SharpPitch[i] == t) key = shifted + 1;
    }
    if (st_.HeadFlat[i]) {
        if (left == 9) st_.HeadFlatPitch[i] = t;
        if (st_.HeadFlatPitch[i] == t) key = shifted - 1;
    }
    if (st_.HeadDoubleFlat[i]) key = shifted - 2;
    if (st_.BarFlat[i]) {
        if (left == 9) st_.FlatPitch[i] = t;
        if (st_.FlatPitch[i] == t) key = shifted - 1;
    }
    if (st_.BarDoubleFlat[i]) key = shifted - 2;
    if (st_.BarNatural[i]) {
        if (left == 12) st_.NaturalPitch[i] = t;
        if (st_.NaturalPitch[i] == t) key = shifted;
    }
    return key;
}

void Compiler::workOutVelocity(int k, int part) {
    const float accent = s_[S::BeatAccent(k)], level = s_[S::PartLevel(part - 1)], factor = s_[S::VelocityFactor];
    const float v = accent * level / 120.0f * factor;
    const double r = std::isnan(v) ? 0.0 : roundHalfEven(v);
    velocities_[static_cast<size_t>(k)] = {true, static_cast<uint8_t>(std::clamp(r, 0.0, 127.0)),
                                           std::bit_cast<uint32_t>(factor),
                                           settingBits(S::BeatAccent(k), S::PartLevel(part - 1))};
}

void Compiler::velocity(ScoreCell& cell, int part) {
    const int64_t pos = st_.BeatPosition;
    if (pos < 0 || pos >= kVelocityBeats * kTicksPerBeat) return;
    cell.Velocity = beatVelocity(static_cast<int>(pos / kTicksPerBeat), part);
}

void Compiler::workOutLengths(int k) {
    PlainLengths& len = lengths_[static_cast<size_t>(k)];
    const int eighths = kMarkEighths[static_cast<size_t>(k)];
    const float n = static_cast<float>(eighths) / 8.0f;
    len.unit = kTicksPerEighthUnit * eighths;
    if (!export_) {
        len.duration = n / 4.0f * 240000.0f / tempo();
        len.sound = clamp16(s_[S::GateFactor] * len.duration);
    } else {
        len.duration = 1000.0f;
        len.sound = clamp16(s_[S::GateAdjust]);
    }
    len.advance = advance(len.unit, 1.0);
    lengthsKnown_ |= 1u << k;
}

double Compiler::dotShare(const ScoreCell& cell, int c, int r, int l, bool withOwnDot) const {
    double share = 0;
    if (codeAt(c + 1, r, l) == 7) share = codeAt(c + 2, r, l) == 7 ? 0.75 : 0.5;
    if (withOwnDot) share += cell.Dot == 1 ? 0.5 : cell.Dot == 2 ? 0.75 : 0.0;
    return share;
}

inline void Compiler::plainNote(ScoreCell& cell, int c, int r, int l, int part) {
    barHasNote_ = true;
    const uint8_t key = clampKey(pitch(cell, c, r, part));
    const PlainLengths& len = plainLengths(besideInColumn(c, r, 1).Code);
    unit_ = len.unit;
    // The notes of a chord all start where the column starts.
    if (c == prevColumn_ && l == prevLine_) st_.BeatPosition = prevPosition_;
    prevColumn_ = c;
    prevLine_ = l;
    prevPosition_ = st_.BeatPosition;
    const int64_t pos = st_.BeatPosition;
    uint8_t velocity = cell.Velocity;
    if (pos >= 0 && pos < kVelocityBeats * kTicksPerBeat)
        velocity = beatVelocity(static_cast<int>(pos / kTicksPerBeat), part);
    if (cell.Degree == 128) velocity = 0;
    st_.BeatPosition += len.advance;
    st_.BarEndPosition = st_.BeatPosition;
    wrapPosition();
    s_[S::VelocityFactor] = 1;
    store(cell.Key, key);
    store(cell.Duration, len.duration);
    store(cell.SoundLength, len.sound);
    store(cell.Velocity, velocity);
}

void Compiler::noteRule(ScoreCell& cell, int c, int r, int l, int part) {
    const int i = rowSlot(r);
    // The spans, one-note marks and tie states are set to 0 and 1 (2) only.
    const bool spans = (st_.TupletOn | st_.FermataOnce | st_.SlurOn | st_.LegatoOnce | st_.StaccatoOnce) != 0;
    if (!spans && cell.Text.isEmpty() && st_.TieState[i] == 0 && cell.Dot != 1 && cell.Dot != 2 &&
        cell.Accidental != 2) {
        plainNote(cell, c, r, l, part);
        return;
    }
    // The steps below in full: spans, ties, dots and accidentals.
    barHasNote_ = true;
    const QString& text = cell.Text.str();
    const bool hasText = !cell.Text.isEmpty();
    // 1. Span openings: the note is the first of its span.
    if (hasText) {
        if (text == tupletHead()) {
            st_.TupletOn = 1;
            st_.TupletNumber = cell.Aux;
        } else if (text == slurHead()) {
            st_.SlurOn = 1;
        } else if (text == tieHead()) {
            st_.TieState[i] = 1;
        }
    }
    // 2. Pitch.
    int key = pitch(cell, c, r, part);
    cell.Key = clampKey(key);

    // 3..8. Written length and sounding length.
    const PlainLengths& plain = plainLengths(besideInColumn(c, r, 1).Code);
    const int eighths = markEighths(besideInColumn(c, r, 1).Code);
    const float n = static_cast<float>(eighths) / 8.0f;
    const int64_t plainUnit = plain.unit;
    int64_t unit = plainUnit;
    float duration = plain.duration;
    int16_t sound = plain.sound;
    if (st_.TupletOn == 1) {
        // A tuplet number the table does not know plays its notes plainly.
        const Tuplet tp = tupletOf(st_.TupletNumber);
        if (tp.valid) {
            unit = kTicksPerEighthUnit / tp.den * eighths * tp.num;
            if (!export_) {
                duration = tp.factor * 60000.0f * n / tempo();
                sound = clamp16(tp.factor * 240000.0f * (n / 4.0f) * s_[S::GateFactor] / tempo());
            } else {
                duration = 1000.0f * tp.factor;
            }
        }
    }
    if (st_.FermataOnce == 1) {
        if (!export_) {
            sound = clamp16(static_cast<float>(sound) * s_[S::FermataAdjust]);
            duration *= s_[S::FermataAdjust];
        } else {
            duration = s_[S::FermataAdjust] * 1000.0f;
            unit = plainUnit;
        }
        st_.FermataOnce = 0;
    }
    if (st_.SlurOn == 1) sound = export_ ? 8 : clamp16(duration);
    if (st_.LegatoOnce == 1) {
        sound = export_ ? 8 : clamp16(duration);
        st_.LegatoOnce = 0;
        if (export_) st_.StaccatoOnce = 0;
    }
    if (st_.StaccatoOnce == 1) {
        sound = export_ ? clamp16(s_[S::StaccatoAdjust]) : clamp16(s_[S::StaccatoFactor] * duration);
        st_.StaccatoOnce = 0;
        if (export_) st_.LegatoOnce = 0;
    }
    cell.Duration = duration;
    cell.SoundLength = sound;
    unit_ = unit;

    // 9. The notes of a chord all start where the column starts.
    if (c == prevColumn_ && l == prevLine_) st_.BeatPosition = prevPosition_;
    prevColumn_ = c;
    prevLine_ = l;
    prevPosition_ = st_.BeatPosition;

    // 10..12. Velocity, position, one-note accent.
    velocity(cell, part);
    st_.BeatPosition += advance(unit, 1.0);
    st_.BarEndPosition = st_.BeatPosition;
    wrapPosition();
    s_[S::VelocityFactor] = 1;
    if (cell.Degree == 128) cell.Velocity = 0;

    // 13. Ties.
    tieStep(cell, c, r, l);

    // 14. Span closings: the note is the last of its span.
    if (hasText) {
        if (text == tupletTail()) st_.TupletOn = 0;
        else if (text == slurTail()) st_.SlurOn = 0;
        else if (text == tieTail()) endTie(r);
    }

    // 15. The note's own augmentation dot.
    if (cell.Dot == 1 || cell.Dot == 2) {
        const bool one = cell.Dot == 1;
        if (!export_) {
            const float f = one ? 1.5f : 1.75f;
            cell.Duration *= f;
            cell.SoundLength = clamp16(static_cast<float>(cell.SoundLength) * f);
        } else if (cell.Duration != 0) {
            // A tied continuation keeps its 0: its time is counted in the tie's start note.
            cell.Duration = one ? 1500.0f : 1750.0f;
        }
        st_.BeatPosition += advance(unit_, one ? 0.5 : 0.75);
        st_.BarEndPosition = st_.BeatPosition;
    }

    // 16. An Accidental byte of 2 lowers the note and ends the in-bar accidental of its row.
    if (cell.Accidental == 2) {
        st_.clearRowMark(r);
        if (c >= m_.FirstNoteColumn) cell.Key = clampKey(static_cast<int>(cell.Key) - 1);
    }
}

void Compiler::tieStep(ScoreCell& cell, int c, int r, int l) {
    const int i = rowSlot(r);
    TieRecord& sum = st_.TieSum[i];
    const bool closes = !cell.Text.isEmpty() && cell.Text.str() == tieTail();
    if (st_.TieState[i] == 2) {
        // The continuation's own dot counts in the tie, like the dot cells after it.
        const double share = dotShare(cell, c, r, l, true);
        if (!export_) {
            sum.duration = clampSum(static_cast<double>(sum.duration) + cell.Duration);
            sum.sound = clampSum(static_cast<double>(sum.sound) + cell.SoundLength);
            if (share > 0) {
                sum.duration = clampSum(static_cast<double>(sum.duration) + cell.Duration * share);
                sum.sound = clampSum(static_cast<double>(sum.sound) + cell.SoundLength * share);
            }
        } else {
            const float ratio = DurationRatio(c, r, l, sum.column, sum.row, sum.line);
            sum.duration = std::min<int64_t>(32000, clampSum(static_cast<double>(sum.duration) + cell.Duration / ratio));
            if (share > 0)
                sum.duration =
                    std::min<int64_t>(32000, clampSum(static_cast<double>(sum.duration) + cell.Duration * share / ratio));
        }
        sum.velocity = std::max(sum.velocity, cell.Velocity);
        if (export_) st_.TiedOwnDuration[cellKey(c, r, l)] = static_cast<float>(cell.Duration * (1 + std::max(share, 0.0)));
        cell.Duration = 0;
        cell.SoundLength = 0;
        cell.Velocity = 0;
        continuation_[i] = c;
    }
    if (st_.TieState[i] == 1) {
        sum = TieRecord{c, r, l, clampSum(cell.Duration), export_ ? 0 : cell.SoundLength, cell.Velocity};
        st_.TieState[i] = 2;
        // The start's own dot is added when the tie goes on past it; a note that
        // opens and closes its tie keeps its dot through step 15.
        const double share = dotShare(cell, c, r, l, !closes);
        if (share > 0) {
            if (!export_) {
                sum.duration = clampSum(static_cast<double>(sum.duration) + cell.Duration * share);
                sum.sound = clampSum(static_cast<double>(sum.sound) + cell.SoundLength * share);
            } else {
                sum.duration = std::min<int64_t>(32000, clampSum(static_cast<double>(sum.duration) + 1000.0 * share));
            }
        }
    }
}

void Compiler::endTie(int r) {
    const int i = rowSlot(r);
    st_.TieState[i] = 0;
    const TieRecord& sum = st_.TieSum[i];
    if (sum.column == 0 || sum.row == 0) return;
    ScoreCell* start = ref(sum.column, sum.row, sum.line);
    if (!start) return;
    if (export_) st_.TiedOwnDuration[cellKey(sum.column, sum.row, sum.line)] = start->Duration;
    start->Duration = static_cast<float>(sum.duration);
    if (!export_) start->SoundLength = clamp16(static_cast<double>(sum.sound));
    start->Velocity = sum.velocity;
}

void Compiler::dotCell(int c, int r, int l) {
    if (c - 1 < m_.FirstColumn) return;
    ScoreCell* note = ref(c - 1, r, l);
    if (!note) return;
    const bool two = codeAt(c + 1, r, l) == 7;
    const double share = two ? 0.75 : 0.5;
    if (note->Duration != 0) {
        if (!export_) {
            const float f = two ? 1.75f : 1.5f;
            note->Duration *= f;
            note->SoundLength = clamp16(static_cast<float>(note->SoundLength) * f);
        } else {
            note->Duration = two ? 1750.0f : 1500.0f;
        }
    } else if (continuation_[rowSlot(r)] != c - 1) {
        return;
    }
    // A dot after a tied continuation adds no sound of its own (the tie's start
    // note holds it) but still takes its time in the bar.
    st_.BeatPosition += advance(unit_, share);
    st_.BarEndPosition = st_.BeatPosition;
}

void Compiler::applyMarker(const ScoreCell& sign, int c, int r, int l) {
    if (!(c == m_.FirstColumn && r == Row::BarRow && l == 0)) {
        // Numbers past the last settings record name no record, and a record
        // without settings of its own changes nothing.
        const double n = roundHalfEven(sign.Duration);
        if (!(n >= 0 && n <= kMarkerLast)) return;
        if (m_.SettingsMarkers[static_cast<int>(n)].OwnSettings() != 1) return;
    }
    ApplySettingsMarker(c, r, l, 1);
}

void Compiler::record(int kind, int number, int part, int c, int r, int l, bool clearDone) {
    RepeatEntry& e = m_.repeatEntry(kind, number, 1, part);
    if (clearDone) e.v[0] = 0;
    e.v[1] = static_cast<int16_t>(c);
    e.v[2] = static_cast<int16_t>(r);
    e.v[3] = static_cast<int16_t>(std::clamp(l, -32768, 32767));
}

// The next number of a counted sign kind in the part, or 0 when the table is full.
int Compiler::nextNumber(int kind, int part, int c, int r, int l) {
    int32_t& n = st_.SignCounter[static_cast<size_t>(kind)][static_cast<size_t>(part)];
    if (n >= kMaxSignsPerKind) {
        warnings().push_back(CompileWarning{kind, part, c, r, l});
        if (kind == 2) {
            // An unnumbered repeat end names entry 0; marking it taken lets the player pass it.
            m_.repeatEntry(2, 0, 1, part).v[0] = 1;
        }
        return 0;
    }
    return ++n;
}

int Compiler::matchRepeatEnd(int part) {
    for (int k = st_.SignCounter[1][static_cast<size_t>(part)]; k >= 1; --k) {
        const RepeatEntry& start = m_.repeatEntry(1, k, 1, part);
        const int c = start.v[1], l = start.v[3];
        ScoreCell* sign = ref(c, Row::BarRow, l);
        if (!sign || sign->Degree != 0) continue;
        sign->Degree = 1;
        return k;
    }
    return 0;
}

bool Compiler::otherPartSoundsInBar(int part, int line, int firstColumn, int lastColumn) const {
    const int parts = voices();
    const int base = line - (part - 1);
    for (int q = 1; q <= parts; ++q) {
        const int l = base + q - 1;
        if (q == part || !g_.lineAllocated(l)) continue;
        for (int c = std::max(firstColumn, m_.FirstColumn); c <= lastColumn; ++c) {
            if (codeAt(c, Row::FillCounter, l) == 0) continue;
            for (int r : {23, 17, 11, 5, -1})
                if (isNoteCode(codeAt(c, r, l))) return true;
        }
    }
    return false;
}

float Compiler::emptyBarLength() const {
    // Quarter notes in the bar of the metre in force.
    const double beatUnit = s_[S::BeatUnit];
    if (!(beatUnit > 0)) return 0;
    const double quarters = static_cast<double>(s_[S::BeatsPerBar]) * 4.0 / beatUnit;
    if (!(quarters > 0) || quarters > 1024) return 0;
    return static_cast<float>(export_ ? quarters : quarters * 60000.0 / tempo());
}

// Returns true when the sign starts the pickup restart.
bool Compiler::barSign(ScoreCell& sign, int code, int c, int r, int l, int part) {
    const bool restartCode = code == 4 || code == 241 || code == 244 || code == 247 || code == 248 ||
                             code == 250 || code == 251 || (code == 249 && !export_);
    if (restartCode && pickupState() == 1) {
        const int64_t bar = barTicks();
        int64_t start = bar - st_.BeatPosition;
        if (start >= bar) start -= bar;
        st_.PickupStartTicks = start;
        s_[S::PickupStart] = static_cast<float>(static_cast<double>(start) / kTicksPerBeat);
        s_[S::PickupState] = 2;
        return true;
    }
    const bool endsBar = endsBarCode(code);
    if (endsBar) {
        if (!export_) store(sign.Velocity, static_cast<uint8_t>(st_.BarEndPosition == barTicks() ? 0 : 1));
        const bool first = st_.FirstBarPending;
        st_.FirstBarPending = false;
        store(sign.EmptyBarLength, 0.0f);
        if (!barHasNote_ && otherPartSoundsInBar(part, l, barStartColumn_ + 1, c - 1)) {
            sign.EmptyBarLength = emptyBarLength();
            if (first && barTicks() > 0)
                st_.EmptyFirstBars.push_back({c, l, part, sign.EmptyBarLength / static_cast<double>(barTicks())});
        } else if (first && barHasNote_ && part >= 1 && part <= kMaxParts) {
            const int64_t pickup = st_.PickupStartTicks > 0 ? barTicks() - st_.PickupStartTicks : barTicks();
            st_.FirstBarTicks[static_cast<size_t>(part)] = pickup;
        }
        barHasNote_ = false;
        barStartColumn_ = c;
        st_.BarEndPosition = 0;
        st_.BeatPosition = 0;
        st_.clearRowMarks();
    }
    const bool pickupDone = pickupState() == 0;
    switch (code) {
        case 4: {
            RepeatEntry& last = m_.repeatEntry(12, 1, 1, part);
            RepeatEntry& before = m_.repeatEntry(12, 2, 1, part);
            before.v[1] = last.v[1];
            before.v[3] = last.v[3];
            last.v[1] = static_cast<int16_t>(c);
            last.v[3] = static_cast<int16_t>(l);
            break;
        }
        case 241:
            if (pickupDone) {
                const int n = nextNumber(1, part, c, r, l);
                sign.Aux = static_cast<uint8_t>(n);
                sign.Degree = 0;
                if (n > 0) record(1, n, part, c, r, l, false);
            }
            break;
        case 242:
            if (pickupDone) {
                const int n = nextNumber(2, part, c, r, l);
                if (n > 0) {
                    if (const int k = matchRepeatEnd(part)) sign.Degree = static_cast<uint8_t>(k);
                    record(2, n, part, c, r, l, true);
                } else {
                    sign.Degree = 0;
                }
                sign.Aux = static_cast<uint8_t>(n);
            }
            break;
        case 243:
            if (!export_) {
                const int64_t end = st_.BarEndPosition;
                sign.Velocity = end != barTicks() && end != 0 ? 1 : 0;
                st_.BarEndPosition = 0;
                st_.clearRowMarks();
            }
            record(3, 0, part, c, r, l, false);
            return false;  // no settings marker, and the register stays
        case 244: record(4, 0, part, c, r, l, false); break;
        case 245: record(5, 0, part, c, r, l, true); break;
        case 246: record(6, 0, part, c, r, l, true); break;
        case 247:
            record(7, 0, part, c, r, l, false);
            s_[S::SegnoState] = 0;
            break;
        default: break;
    }
    applyMarker(sign, c, r, l);
    if (code == 249) {
        sign.RepeatEndNumber = 0;
        sign.MatchedStart = 0;
    }
    if (code == 249 && pickupDone) {
        // Its numbers stay out of Duration (the settings-marker number, read again
        // by every compile and by the player) and Velocity (the bar check).
        const int n = nextNumber(2, part, c, r, l);
        // Without a start to return to it goes back to the start of the part (start 0).
        if (n > 0) sign.MatchedStart = static_cast<uint8_t>(matchRepeatEnd(part));
        if (n > 0) record(2, n, part, c, r, l, true);
        sign.RepeatEndNumber = static_cast<uint8_t>(n);
        const int k = nextNumber(1, part, c, r, l);
        sign.Aux = static_cast<uint8_t>(k);
        sign.Degree = 0;
        if (k > 0) record(1, k, part, c, r, l, false);
    }
    setRegister();
    return false;
}

}  // namespace

void CompilePlayback() { Compiler(playbackState(), false).compileAll(); }
void CompilePlaybackLine(int part, int line) { Compiler(playbackState(), false).compileLine(part, line); }
void CompileExport() { Compiler(exportState(), true).compileAll(); }
void CompileExportLine(int part, int line) { Compiler(exportState(), true).compileLine(part, line); }

float ExportTiedOwnDuration(int column, int row, int line) {
    const auto& own = exportState().TiedOwnDuration;
    const auto it = own.find(cellKey(column, row, line));
    return it == own.end() ? -1.0f : it->second;
}

float DurationRatio(int column, int row, int line, int startColumn, int startRow, int startLine) {
    const ScoreGridArray& g = model().ScoreGrid;
    auto eighths = [&](int c, int r, int l) { return markEighths(g.getOrEmpty(c, r, l).Code); };
    return static_cast<float>(eighths(startColumn, startRow + 1, startLine)) /
           static_cast<float>(eighths(column, row + 1, line));
}

void ClearRowFlags() { playbackState().clearRowFlags(); }
void ClearRowMarks() { playbackState().clearRowMarks(); }
void ClearRowMark(int row) { playbackState().clearRowMark(row); }
void ClearExportRowFlags() { exportState().clearRowFlags(); }
void ClearExportRowMarks() { exportState().clearRowMarks(); }
void ClearExportRowMark(int row) { exportState().clearRowMark(row); }

const std::vector<CompileWarning>& CompileWarnings() { return warnings(); }

}  // namespace lumi
