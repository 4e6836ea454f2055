/*
 * Moves the editor's settings and its recent-score list between the model and two small files in
 * the program folder. The settings file is purely positional: settingsFileBytes writes the values
 * in a fixed order, and applySettingsFileBytes and runningFlagOnFile find them again by counting,
 * so a change of order has to be made in all three. Numbers are clamped before they reach the
 * model, and a VbError while parsing ends the reading without reaching the caller. A new recent
 * path goes into the slots, then the file, then the menu captions.
 */
#include "inifile.h"

#include "model.h"
#include "platform/files.h"
#include "platform/itemlist.h"

#include <algorithm>
#include <cmath>

namespace lumi {

const char* const kSettingsFileName = "musj.ini";
const char* const kRecentFileName = "savefilej.ini";
const char* const kEmptySlot = "空白";

QByteArray settingsFileBytes(int runningFlag) {
    const Model& m = model();
    const SettingsArray& s = m.Settings;
    ItemWriter w;
    for (int i : {S::ClefAddManual, S::InsertDeleteCount, S::VelocityFactor, S::StaccatoAdjust, S::StaccatoFactor,
                  S::DiscardRunSettings, S::GateAdjust, S::GateFactor})
        w.single(s[i]);
    w.integer(m.BackgroundColour);
    // Placeholder item that the reader passes over with a bare next(). Leaving it out would move
    // every later item one place forward.
    w.empty();
    if (m.BackgroundPicture)
        w.str(*m.BackgroundPicture);
    else
        w.empty();
    for (int i : {S::BeamPassesMany, S::BeamColourOption, S::OptimiseMemory, S::AccentAdjust, S::FermataAdjust,
                  S::CoverShownOff})
        w.single(s[i]);
    w.empty();
    for (int i : {S::RulerShown, S::AutoFlip, S::MarqueeInterval, S::BeamStyleHorizontal}) w.single(s[i]);
    w.integer(m.SeZi.Value);
    // Item 23 counting from 0: eight settings, the colour, a blank, the picture, six settings, a
    // blank, four settings and the extension-line colour come before it. runningFlagOnFile skips
    // exactly that many. The value is the caller's, not Settings[RunningFlag].
    w.integer(runningFlag);
    for (int i : {S::SafetyOff, S::ScrollMode, S::BarsPerLine}) w.single(s[i]);
    w.integer(m.BarNumbersShown);
    // ScrollMode and BarsPerLine go out a second time here, and BarNumbersShown after them. The
    // reader applies both copies, so in a full file the later one decides.
    for (int i : {S::HideGuideDashes, S::HideInstrumentNames, S::GroupBarsNotJoined, S::ScrollMode, S::ChordStacking,
                  S::BarsPerLine})
        w.single(s[i]);
    w.integer(m.BarNumbersShown);
    // Four zeros bring the line to 39 items; the reader has to get past them before it accepts the
    // extension-line colour.
    for (int i = 0; i < 4; ++i) w.integer(0);
    w.endLine();
    return w.bytes();
}

namespace {

// The range each settings-file value may take; anything beyond is brought to
// the nearest end, so no later conversion of it can overflow.
struct Range {
    double lo, hi;
};
constexpr Range kSwitch{0, 1};
// The top value 16777215 is 2^24 - 1, which a float still holds exactly, so a colour comes through
// inRange unchanged.
constexpr Range kColour{0, 0xFFFFFF};
constexpr Range kAdjust{-1000, 1000};

float inRange(ItemReader& r, Range range) {
    const double v = r.readNumber();
    // NaN has to be caught first: it compares false with both bounds, so clamp would pass it on
    // and the conversion to an integer would be undefined. Infinities simply end at lo or hi.
    if (std::isnan(v)) throw VbError(VbErr::TypeMismatch, "not a number");
    return static_cast<float>(std::clamp(v, range.lo, range.hi));
}
int32_t wholeInRange(ItemReader& r, Range range) { return static_cast<int32_t>(roundHalfEven(inRange(r, range))); }

Range rangeOf(int i) {
    switch (i) {
        case S::InsertDeleteCount: return {0, 100};
        case S::VelocityFactor: return {0, 10};
        case S::StaccatoAdjust:
        case S::GateAdjust:
        case S::StaccatoFactor:
        case S::GateFactor:
        case S::AccentAdjust:
        case S::FermataAdjust: return kAdjust;
        case S::MarqueeInterval: return {0, 100000};
        case S::BarsPerLine: return {-1, 2};
        // An index without a case is taken as a switch, so a new setting with a wider range needs
        // its own case or it is cut to 0..1.
        default: return kSwitch;
    }
}

}  // namespace

void applySettingsFileBytes(const QByteArray& bytes) {
    Model& m = model();
    SettingsArray& s = m.Settings;
    ItemReader r(bytes);
    // Stores at once, so when a later item throws, the settings before it stay applied.
    auto item = [&](int i) { s[i] = inRange(r, rangeOf(i)); };
    try {
        for (int i : {S::ClefAddManual, S::InsertDeleteCount, S::VelocityFactor, S::StaccatoAdjust, S::StaccatoFactor,
                      S::DiscardRunSettings, S::GateAdjust, S::GateFactor})
            item(i);
        m.BackgroundColour = wholeInRange(r, kColour);
        r.next();
        const ItemReader::Raw pic = r.next();
        // Throwing here keeps the old picture and drops every item after it, the running flag
        // included.
        if (pic.size > kMaxSettingsPathBytes) throw VbError(VbErr::TypeMismatch, "path too long");
        // A quoted item counts as a path even with nothing between the quotes; only an unquoted
        // empty one means no picture.
        if (pic.quoted || pic.size > 0)
            m.BackgroundPicture = CodePage::standard().decode(pic.data, pic.size);
        else
            m.BackgroundPicture.reset();
        for (int i : {S::BeamPassesMany, S::BeamColourOption, S::OptimiseMemory, S::AccentAdjust, S::FermataAdjust,
                      S::CoverShownOff})
            item(i);
        r.next();
        for (int i : {S::RulerShown, S::AutoFlip, S::MarqueeInterval, S::BeamStyleHorizontal}) item(i);
        // The extension-line colour is taken only from a complete file.
        const int32_t colour = wholeInRange(r, kColour);
        s[S::RunningFlag] = static_cast<float>(wholeInRange(r, kSwitch));
        for (int i : {S::SafetyOff, S::ScrollMode, S::BarsPerLine}) item(i);
        m.BarNumbersShown = static_cast<int16_t>(wholeInRange(r, kSwitch));
        for (int i : {S::HideGuideDashes, S::HideInstrumentNames, S::GroupBarsNotJoined, S::ScrollMode,
                      S::ChordStacking, S::BarsPerLine})
            item(i);
        m.BarNumbersShown = static_cast<int16_t>(wholeInRange(r, kSwitch));
        for (int i = 0; i < 4; ++i) r.readNumber();
        m.SeZi.Value = colour;
    } catch (const VbError&) {
    }
}

void Loadini() {
    QByteArray bytes;
    if (!readRegularFile(ProgramFolder() + QLatin1String(kSettingsFileName), kMaxSettingsFileBytes, &bytes)) return;
    applySettingsFileBytes(bytes);
}

int runningFlagOnFile() {
    QByteArray bytes;
    if (!readRegularFile(ProgramFolder() + QLatin1String(kSettingsFileName), kMaxSettingsFileBytes, &bytes)) return 0;
    ItemReader r(bytes);
    try {
        for (int i = 0; i < 23; ++i) r.next();
        // Only an exact 1 counts as set; a VbError on the way here gives 0.
        return r.readNumber() == 1 ? 1 : 0;
    } catch (const VbError&) {
        return 0;
    }
}

// A failed write keeps the old file; nothing is reported.
void Saveini() { writeFileAtomic(ProgramFolder() + QLatin1String(kSettingsFileName), settingsFileBytes(0)); }
void Saveini1() { writeFileAtomic(ProgramFolder() + QLatin1String(kSettingsFileName), settingsFileBytes(1)); }
void SaveiniKeepingRunningFlag() {
    // The flag is read while the arguments are evaluated, so before the write replaces the file
    // that holds it.
    writeFileAtomic(ProgramFolder() + QLatin1String(kSettingsFileName), settingsFileBytes(runningFlagOnFile()));
}

static void setRecentCaptions() {
    Model& m = model();
    for (int i = 0; i <= 4; ++i) m.RecentMenuCaptions[i] = m.RecentScores[i + 1];
}

void Savefilelist() {
    Model& m = model();
    QByteArray bytes;
    if (!readRegularFile(ProgramFolder() + QLatin1String(kRecentFileName), kMaxSettingsFileBytes, &bytes)) return;
    ItemReader r(bytes);
    int k = 0;
    try {
        // Slots are filled as the reading goes: a list of three entries leaves slots 4 to 6 as
        // they were, and a sixth entry is accepted into the filler slot.
        while (!r.atEnd()) {
            ++k;
            if (k > 6) return;  // a seventh entry: not our list; the captions stay
            m.RecentScores[k] = r.readString();
        }
    } catch (const VbError&) {
        return;
    }
    setRecentCaptions();
}

void Savefilechange(const QString& path) {
    Model& m = model();
    for (int i = 2; i <= 5; ++i) {
        if (m.RecentScores[i] == path) {
            // Closes the gap, with slot 6 moving into slot 5. For A B C D E and the path C this
            // gives A B D E and the filler; the shift below then pushes the filler out and the
            // result is C A B D E.
            for (int j = i; j <= 5; ++j) m.RecentScores[j] = m.RecentScores[j + 1];
        }
    }
    // Runs from the bottom up so that each slot is copied before it is overwritten; the other
    // direction would spread slot 1 over all of them.
    for (int j = 5; j >= 2; --j) m.RecentScores[j] = m.RecentScores[j - 1];
    m.RecentScores[1] = path;
    ItemWriter w;
    for (int i = 1; i <= 5; ++i) w.str(m.RecentScores[i]).endLine();
    writeFileAtomic(ProgramFolder() + QLatin1String(kRecentFileName), w.bytes());
    setRecentCaptions();
}

}  // namespace lumi
