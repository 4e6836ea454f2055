#include "inifile.h"

#include "model.h"
#include "platform/files.h"
#include "platform/itemlist.h"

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
    w.integer(runningFlag);
    for (int i : {S::SafetyOff, S::ScrollMode, S::BarsPerLine}) w.single(s[i]);
    w.integer(m.BarNumbersShown);
    for (int i : {S::HideGuideDashes, S::HideInstrumentNames, S::GroupBarsNotJoined, S::ScrollMode, S::ChordStacking,
                  S::BarsPerLine})
        w.single(s[i]);
    w.integer(m.BarNumbersShown);
    for (int i = 0; i < 4; ++i) w.integer(0);
    w.endLine();
    return w.bytes();
}

void applySettingsFileBytes(const QByteArray& bytes) {
    Model& m = model();
    SettingsArray& s = m.Settings;
    ItemReader r(bytes);
    try {
        for (int i : {S::ClefAddManual, S::InsertDeleteCount, S::VelocityFactor, S::StaccatoAdjust, S::StaccatoFactor,
                      S::DiscardRunSettings, S::GateAdjust, S::GateFactor})
            s[i] = r.readSingle();
        m.BackgroundColour = r.readInt32();
        r.next();
        const ItemReader::Raw pic = r.next();
        if (pic.quoted || pic.size > 0)
            m.BackgroundPicture = CodePage::standard().decode(pic.data, pic.size);
        else
            m.BackgroundPicture.reset();
        for (int i : {S::BeamPassesMany, S::BeamColourOption, S::OptimiseMemory, S::AccentAdjust, S::FermataAdjust,
                      S::CoverShownOff})
            s[i] = r.readSingle();
        r.next();
        for (int i : {S::RulerShown, S::AutoFlip, S::MarqueeInterval, S::BeamStyleHorizontal}) s[i] = r.readSingle();
        // The extension-line colour is taken only from a complete file.
        const int32_t colour = r.readInt32();
        s[S::RunningFlag] = r.readInt16();
        for (int i : {S::SafetyOff, S::ScrollMode, S::BarsPerLine}) s[i] = r.readSingle();
        m.BarNumbersShown = r.readInt16();
        for (int i : {S::HideGuideDashes, S::HideInstrumentNames, S::GroupBarsNotJoined, S::ScrollMode,
                      S::ChordStacking, S::BarsPerLine})
            s[i] = r.readSingle();
        m.BarNumbersShown = r.readInt16();
        for (int i = 0; i < 4; ++i) r.readInt16();
        m.SeZi.Value = colour;
    } catch (const VbError&) {
    }
}

void Loadini() {
    QByteArray bytes;
    if (!readWholeFile(ProgramFolder() + QLatin1String(kSettingsFileName), &bytes)) return;
    applySettingsFileBytes(bytes);
}

// A failed write keeps the old file; nothing is reported.
void Saveini() { writeFileAtomic(ProgramFolder() + QLatin1String(kSettingsFileName), settingsFileBytes(0)); }
void Saveini1() { writeFileAtomic(ProgramFolder() + QLatin1String(kSettingsFileName), settingsFileBytes(1)); }

static void setRecentCaptions() {
    Model& m = model();
    for (int i = 0; i <= 4; ++i) m.RecentMenuCaptions[i] = m.RecentScores[i + 1];
}

void Savefilelist() {
    Model& m = model();
    QByteArray bytes;
    if (!readWholeFile(ProgramFolder() + QLatin1String(kRecentFileName), &bytes)) return;
    ItemReader r(bytes);
    int k = 0;
    try {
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
            for (int j = i; j <= 5; ++j) m.RecentScores[j] = m.RecentScores[j + 1];
        }
    }
    for (int j = 5; j >= 2; --j) m.RecentScores[j] = m.RecentScores[j - 1];
    m.RecentScores[1] = path;
    ItemWriter w;
    for (int i = 1; i <= 5; ++i) w.str(m.RecentScores[i]).endLine();
    writeFileAtomic(ProgramFolder() + QLatin1String(kRecentFileName), w.bytes());
    setRecentCaptions();
}

}  // namespace lumi
