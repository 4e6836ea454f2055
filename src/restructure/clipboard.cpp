#include "clipboard.h"

#include "shifts.h"
#include "undo.h"

#include "model/model.h"
#include "model/newscore.h"

#include <algorithm>

namespace lumi {

using namespace shift;

namespace {

int setting(int i) { return model().Settings.whole(i); }
void setSetting(int i, double v) { model().Settings[i] = static_cast<float>(v); }

std::shared_ptr<PasteView>& pasteViewStore() {
    static std::shared_ptr<PasteView> v = std::make_shared<PasteView>();
    return v;
}

void takeSlice(int k, int column, int line) {
    const ScoreGridArray& g = model().ScoreGrid;
    BlockClipboardArray& clip = BlockClipboard();
    for (int r = Row::FirstStored; r <= Row::FillCounter; ++r) {
        const ScoreCell& s = g.get(column, r, line);
        ClipCell& d = clip(k, r);
        d.Aux = s.Aux;
        d.Degree = s.Degree;
        d.Code = s.Code;
        d.Text = s.Text;
        d.Accidental = s.Accidental;
        d.Extra = s.Extra;
        d.Dot = s.Dot;
    }
}

void putCell(const ClipCell& s, int column, int row, int line) {
    ScoreCell& d = model().ScoreGrid(column, row, line);
    d.Aux = s.Aux;
    d.Degree = s.Degree;
    d.Code = s.Code;
    d.Text = s.Text;
    d.Accidental = s.Accidental;
    d.Extra = s.Extra;
    d.Dot = s.Dot;
}

bool sliceHoldsSomething(int k) {
    const BlockClipboardArray& clip = BlockClipboard();
    for (int r = Row::FirstStored; r <= Row::FillCounter; ++r)
        if (clip.get(k, r).Code != 0) return true;
    return false;
}

// Clipboard columns a copy may fill: 32 systems' worth.
int copyCapacity() {
    const Model& m = model();
    return std::clamp((m.ColumnLimit - m.FirstColumn) * 32, 1, BlockClipboardArray::LastColumn + 1);
}

// A paste needs the system of `lastLine` inside the score; it grows when it must.
bool systemInScore(int lastLine) {
    return lastLine <= setting(S::LastLine) || growScoreTo(lastLine);
}

void writeHeader() {
    ClipCell& h = BlockClipboard().header();
    h.Aux = static_cast<uint8_t>(parts());
    h.Degree = static_cast<uint8_t>(std::clamp(setting(S::ClipKind), 0, 255));
}

}  // namespace

size_t BlockClipboardArray::index(int column, int row) {
    if (!contains(column, row))
        throw VbError(VbErr::Subscript,
                      "clipboard cell (" + std::to_string(column) + "," + std::to_string(row) + ") outside the clipboard");
    return static_cast<size_t>(column - FirstColumn) * static_cast<size_t>(LastRow - FirstRow + 1) +
           static_cast<size_t>(row - FirstRow);
}

ClipCell& BlockClipboardArray::operator()(int column, int row) { return cells_[index(column, row)]; }
const ClipCell& BlockClipboardArray::get(int column, int row) const { return cells_[index(column, row)]; }

void BlockClipboardArray::erase() {
    const size_t n = static_cast<size_t>(LastColumn - FirstColumn + 1) * static_cast<size_t>(LastRow - FirstRow + 1);
    for (size_t i = 0; i < n; ++i) cells_[i] = ClipCell{};
}

BlockClipboardArray& BlockClipboard() {
    static BlockClipboardArray clip;
    return clip;
}

EditCopyObject& EditCopy() {
    static EditCopyObject object;
    return object;
}

PasteView& pasteView() { return *pasteViewStore(); }
void setPasteView(std::shared_ptr<PasteView> v) { pasteViewStore() = v ? std::move(v) : std::make_shared<PasteView>(); }

void EditCopyObject::Copyn() {
    Model& m = model();
    ScoreGridArray& g = m.ScoreGrid;
    clearSelectionMarks();
    setSetting(S::ClearSelectionPending, 1);
    const int P = parts();
    const int W = wrapColumn();
    int j = setting(S::BlockStartColumn) - 1;
    const int lineA = setting(S::BlockStartLine);
    int base = lineA - partOf(lineA);
    const int lineB = setting(S::BlockEndLine);
    const int endBase = lineB - partOf(lineB);
    const int endColumn = setting(S::BlockEndColumn);
    writeHeader();
    const int capacity = copyCapacity();
    int k = 0;
    do {
        ++j;
        if (j > m.ColumnLimit - 1) {
            base += P;
            j = W;
        }
        // A system past the grid, or a column the clipboard cannot take whole, ends the copy.
        if (base + P - 1 > g.lastLine() || k + P - 1 > BlockClipboardArray::LastColumn) break;
        if (!g.contains(j, Row::Selection, base)) break;
        for (int i = base; i <= base + P - 1; ++i) {
            takeSlice(k, j, i);
            g(j, Row::Selection, i).Code = 1;
            ++k;
        }
    } while ((endColumn > j || base < endBase) && k < capacity);
    setSetting(S::ShiftAmount, k);
    services().Drawwn(0);
}

void EditCopyObject::Copyn2() {
    Model& m = model();
    ScoreGridArray& g = m.ScoreGrid;
    clearSelectionMarks();
    setSetting(S::ClearSelectionPending, 1);
    const int P = parts();
    const int W = wrapColumn();
    int j = setting(S::BlockStartColumn) - 1;
    int a = setting(S::BlockStartLine);
    const int b = setting(S::BlockEndLine);
    const int endColumn = setting(S::BlockEndColumn);
    writeHeader();
    const int capacity = copyCapacity();
    int k = 0;
    do {
        ++j;
        if (j > m.ColumnLimit - 1) {
            a += P;
            j = W;
        }
        if (!g.contains(j, Row::Selection, a) || k > BlockClipboardArray::LastColumn) break;
        // A bar column leaves its slice empty, so that the bars of a passage
        // copied bar by bar fall on the target's bars again.
        if (g.code(j, Row::BarRow, a) == 0) takeSlice(k, j, a);
        g(j, Row::Selection, a).Code = 1;
        ++k;
    } while ((endColumn > j || a < b) && k < capacity);
    setSetting(S::ShiftAmount, k);
    services().Drawwn(0);
}

void EditCopyObject::Writen() {
    Model& m = model();
    const int count = std::min(setting(S::ShiftAmount), BlockClipboardArray::LastColumn + 1);
    if (count <= 0) return;
    const int P = parts();
    const int W = wrapColumn();
    int i = setting(S::EditColumn) - 1;
    const int line = setting(S::EditLine);
    int b = line - partOf(line);
    int j = 0;
    if (!systemInScore(b + P - 1)) return;
    const BlockClipboardArray& clip = BlockClipboard();
    ScoreGridArray& g = m.ScoreGrid;
    do {
        ++i;
        if (i > m.ColumnLimit - 1) {
            i = W;
            b += P;
            if (!systemInScore(b + P - 1)) return;
        }
        for (int l = b; l <= b + P - 1 && j < count; ++l) {
            for (int r = Row::FirstStored; r <= Row::FillCounter; ++r) {
                const ClipCell& c = clip.get(j, r);
                // A cell the push could not clear (the line head left of W) is
                // recorded too before it is overwritten.
                if (c.Code != 0 || g.code(i, r, l) != 0) joinCell(i, r, l);
                putCell(c, i, r, l);
            }
            ++j;
        }
    } while (j < count);
}

void EditCopyObject::Writen2() {
    Model& m = model();
    const int count = std::min(setting(S::ShiftAmount), BlockClipboardArray::LastColumn + 1);
    if (count <= 0) return;
    const int P = parts();
    const int W = wrapColumn();
    int i = setting(S::EditColumn) - 1;
    int line = setting(S::EditLine);
    int k = 0;
    if (!systemInScore(line - partOf(line) + P - 1)) return;
    const BlockClipboardArray& clip = BlockClipboard();
    ScoreGridArray& g = m.ScoreGrid;
    for (;;) {
        ++i;
        if (i > m.ColumnLimit - 1) {
            i = W;
            line += P;
            if (!systemInScore(line - partOf(line) + P - 1)) return;
        }
        int next = k + 1;
        if (g.code(i, Row::BarRow, line) != 0) {
            // The target's bar column is never written: a slice with content
            // waits for the next column, an empty one is spent here.
            if (sliceHoldsSomething(k)) next = k;
        } else {
            for (int r = Row::FirstStored; r <= Row::FillCounter; ++r) {
                const ClipCell& c = clip.get(k, r);
                if (c.Code != 0 || g.code(i, r, line) != 0) joinCell(i, r, line);
                putCell(c, i, r, line);
            }
        }
        if (next >= count) return;
        k = next;
    }
}

void Kuaifz(int32_t 是否是转换老版本) {
    if (是否是转换老版本 == 0) DoCtrlz();
    // No room, no paste: writing over what could not be pushed on would lose it.
    if (EditCopy().Yidongn()) EditCopy().Writen();
    if (是否是转换老版本 == 1) ClearUNDO();
    pasteView().clearWindow();
    services().Drawwn(0);
}

void Kuaifz2() {
    DoCtrlz();
    EditCopy().Writen2();
    pasteView().clearWindow();
    services().Drawwn(0);
}

}  // namespace lumi
