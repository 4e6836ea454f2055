#include "partcount.h"

#include "tidy.h"
#include "model/messages.h"
#include "model/model.h"
#include "model/newscore.h"
#include "platform/prompts.h"

#include <algorithm>
#include <cmath>

namespace lumi {

namespace {

std::shared_ptr<PartCountHost>& hostStore() {
    static std::shared_ptr<PartCountHost> h = std::make_shared<PartCountHost>();
    return h;
}

// From nine parts on a score without a percussion part gets part 9 as one.
void defaultPercussionPart() {
    SettingsArray& s = model().Settings;
    float sum = 0;
    for (int p = 0; p <= 15; ++p) sum += s[S::DrumFlag(p)];
    if (std::nearbyint(sum) != 0) return;
    s[S::DrumFlag(9)] = 1;
    s[S::PartProgram(9)] = 35;
    s[S::PartWait(9)] = 0;
}

// A column of the line that the conversion moves: its fill count is not 0.
bool counted(int column, int line) { return model().ScoreGrid.code(column, Row::FillCounter, line) != 0; }

// The last line that holds a counted column or a line text; -1 for none.
int lastLineWithContent(int lastLine) {
    Model& m = model();
    const ScoreGridArray& g = m.ScoreGrid;
    for (int l = std::min(lastLine, g.lastLine()); l >= 0; --l) {
        if (!m.lineText(l).isEmpty()) return l;
        if (!g.lineAllocated(l)) continue;
        for (int c = m.FirstColumn; c <= std::min(m.ColumnLimit, g.lastColumn()); ++c)
            if (counted(c, l)) return l;
    }
    return -1;
}

}  // namespace

PartCountHost& partCountHost() { return *hostStore(); }
void setPartCountHost(std::shared_ptr<PartCountHost> h) {
    hostStore() = h ? std::move(h) : std::make_shared<PartCountHost>();
}

int Sezisfbu(int32_t Yuan) {
    Model& m = model();
    if (static_cast<float>(Yuan) == m.Settings[S::VoiceCount]) return 1;
    const PromptAnswer a = prompts().ask(m.MessageTable[Msg::PartCountChange], m.MessageTable[Msg::PartCountChangeTitle],
                                         PromptButtons::YesNo, PromptIcon::Warning, 1);
    return a == PromptAnswer::Yes ? 2 : 0;
}

void Clearxiaojix() {
    Model& m = model();
    SettingsArray& s = m.Settings;
    s[S::SelectedVoice] = 0;
    ClearUNDO();
    ScoreGridArray& g = m.ScoreGrid;
    const int last = std::min(s.whole(S::LastLine), g.lastLine());
    const int lastColumn = std::min(m.ColumnLimit - 1, g.lastColumn());
    for (int l = std::max(0, g.firstLine()); l <= last; ++l) {
        if (!g.lineAllocated(l)) continue;
        for (int c = std::max(m.FirstColumn, g.firstColumn()); c <= lastColumn; ++c) {
            if (g.code(c, Row::FillCounter, l) == 0 || g.code(c, Row::BarRow, l) == 0) continue;
            ScoreCell& bar = g(c, Row::BarRow, l);
            bar.Code = 0;
            bar.Text = QString();
            g(c, Row::FillCounter, l).Code -= 1;
        }
    }
    s[S::Modified] = 1;
    if (s[S::ClearSelectionPending] == 1) {
        s[S::ClearSelectionPending] = 0;
        clearSelectionMarks();
    }
}

void 设置多声部(int32_t 目标声部) {
    const int r = Sezisfbu(目标声部);
    if (r == 0) return;
    // The menu offers 1..16 only; a count outside would break every "line mod parts".
    const int32_t count = std::clamp<int32_t>(目标声部, 1, 16);
    model().Settings[S::VoiceCount] = static_cast<float>(count);
    services().XXSZ_Click();
    if (r == 2) Clearxiaojix();
    partCountHost().hideMainWindow();
    if (count > 8) defaultPercussionPart();
    partCountHost().openPlaybackSettings();
}

QString conversionTooLongMessage(int target) {
    return QStringLiteral("轉換為%1個聲部後，樂譜將超過最多的%2行，沒有轉換。").arg(target).arg(kLastLineMax + 1);
}

bool conversionEnabled(int target) { return target > model().Settings[S::VoiceCount]; }

void Changesfbu(float sou, int16_t Tage) {
    Model& m = model();
    SettingsArray& s = m.Settings;
    const int P = toInt32(sou);
    const int T = Tage;
    if (P < 1 || T <= P || T > 16) return;
    const float L = s[S::LastLine];

    // Lines after the last one with content have nothing to move; leaving
    // them out keeps a long empty tail from pushing the result past the line
    // tables.  The last system's added parts (the copies of its bar-row signs
    // and key cells) must lie inside the new score, so the new last line
    // reaches the end of that system.
    const int content = lastLineWithContent(static_cast<int>(vbFix(L)));
    const int lastSystem = content < 0 ? 0 : content / P;
    const int needed = lastSystem * T + T - 1;
    if (needed > kLastLineMax) {
        prompts().ask(conversionTooLongMessage(T), m.MessageTable[Msg::PartCountChangeTitle], PromptButtons::Ok,
                      PromptIcon::Warning);
        return;
    }
    float NL = L * (static_cast<float>(T) / static_cast<float>(P)) - 1;
    NL = std::min(std::max(NL, static_cast<float>(needed)), static_cast<float>(kLastLineMax));
    s[S::LastLine] = NL;
    const int maximum = static_cast<int>(roundHalfEven(NL + 1));
    m.ScrollBarMax = maximum;
    services().scrollBarChanged(std::min(m.ScrollBarValue, maximum), maximum);
    ensureGridLines(maximum + 16);

    ClearUNDO();

    ScoreGridArray& g = m.ScoreGrid;
    const int firstColumn = std::max(m.FirstColumn, g.firstColumn());
    const int lastColumn = std::min(m.ColumnLimit, g.lastColumn());
    for (int k = lastSystem; k >= 0; --k) {
        const int addedFirst = k * T + P;
        const int addedLast = k * T + T - 1;
        for (int line = k * P + P - 1; line >= k * P; --line) {
            const int p = line - k * P;
            const int D = k * T + p;
            if (g.lineAllocated(line)) {
                for (int c = lastColumn; c >= firstColumn; --c) {
                    if (!counted(c, line)) continue;
                    // The 1st/2nd-ending brackets span the whole system as the
                    // bar lines do: without them the added parts would play the
                    // repeat's endings both times and drift from the others.
                    const int16_t volta = g.code(c, Row::Volta, line);
                    if (p == P - 1 && (volta == CellCode::VoltaStart || volta == CellCode::VoltaEnd)) {
                        const ScoreCell& bracket = g.get(c, Row::Volta, line);
                        for (int a = addedFirst; a <= addedLast; ++a) {
                            ScoreCell& copy = g(c, Row::Volta, a);
                            if (copy.Code == 0) g(c, Row::FillCounter, a).Code += 1;
                            copy.Aux = bracket.Aux;
                            copy.Degree = bracket.Degree;
                            copy.Code = bracket.Code;
                            copy.Text = bracket.Text;
                        }
                    }
                    if (p == P - 1 && g.code(c, Row::BarRow, line) != 0) {
                        const ScoreCell& bar = g.get(c, Row::BarRow, line);
                        for (int a = addedFirst; a <= addedLast; ++a) {
                            ScoreCell& copy = g(c, Row::BarRow, a);
                            copy.Aux = bar.Aux;
                            copy.Degree = bar.Degree;
                            copy.Code = bar.Code;
                            copy.Text = bar.Text;
                            g(c, Row::FillCounter, a).Code += 1;
                        }
                    }
                    for (int row = Row::FirstStored; row <= Row::FillCounter; ++row) {
                        if (g.code(c, row, line) == 0) continue;
                        const ScoreCell from = g.get(c, row, line);
                        ClearCell(c, row, line);
                        if (from.Code == CellCode::KeyCell) {
                            // The added parts take the key; the parts that
                            // moved into this system keep their own, which a
                            // copy over every line of the system would replace.
                            for (int a = addedFirst; a <= addedLast; ++a) {
                                ScoreCell& key = g(c, row, a);
                                const bool fresh = key.Code == 0;
                                key.Code = CellCode::KeyCell;
                                key.Degree = from.Degree;
                                if (fresh) g(c, Row::FillCounter, a).Code += 1;
                            }
                        }
                        ScoreCell& to = g(c, row, D);
                        to.Aux = from.Aux;
                        to.Degree = from.Degree;
                        to.Code = from.Code;
                        to.Text = from.Text;
                    }
                }
            }
            // A line that keeps its number keeps its text.
            if (D != line) {
                m.lineText(D) = m.lineText(line);
                m.lineText(line) = QString();
            }
        }
    }

    s[S::VoiceCount] = static_cast<float>(T);
    services().XXSZ_Click();
    if (T == 16) {
        bool drum = false;
        for (int p = 0; p <= 15; ++p) drum = drum || s[S::DrumFlag(p)] != 0;
        if (!drum) {
            s[S::DrumFlag(9)] = 1;
            s[S::PartProgram(9)] = 35;
            s[S::PartWait(9)] = 0;
        }
    }
    s[S::Modified] = 1;
    if (s[S::ClearSelectionPending] == 1) {
        s[S::ClearSelectionPending] = 0;
        clearSelectionMarks();
    }
    消除多余行();
    services().Drawwn(0);
}

}  // namespace lumi
