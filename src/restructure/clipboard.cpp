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
    for (int r = Row::FirstStored; r <= Row::FillCounter; ++r) carryCell(g.get(column, r, line), clip(k, r));
}

void writeSlice(int k, int column, int line) {
    const BlockClipboardArray& clip = BlockClipboard();
    ScoreGridArray& g = model().ScoreGrid;
    for (int r = Row::FirstStored; r <= Row::FillCounter; ++r) {
        const ClipCell& c = clip.get(k, r);
        // A target cell with content is recorded too: the write clears it even
        // where the slice is empty (after a push, the line head left of W).
        if (c.Code != 0 || g.code(column, r, line) != 0) joinCell(column, r, line);
        carryCell(c, g(column, r, line));
    }
}

// Copy and paste walk the part's run the same way; true when the step went
// on into the next system.
bool nextColumn(int& column, int& line, int P, int W) {
    ++column;
    if (column <= model().ColumnLimit - 1) return false;
    column = W;
    line += P;
    return true;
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

// A new copy replaces the marks of the last one.
void beginCopy() {
    clearSelectionMarks();
    setSetting(S::ClearSelectionPending, 1);
}

// The copy's length is what the paste will write and the push make room for.
void finishCopy(int length) {
    setSetting(S::ShiftAmount, length);
    services().Drawwn(0);
}

// The amount may have been set by other than a copy; the paste never reads
// past the clipboard.
int pasteLength() { return std::min(setting(S::ShiftAmount), BlockClipboardArray::LastColumn + 1); }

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
    ScoreGridArray& g = model().ScoreGrid;
    beginCopy();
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
        nextColumn(j, base, P, W);
        // A system past the grid, or a column the clipboard cannot take whole, ends the copy.
        if (base + P - 1 > g.lastLine() || k + P - 1 > BlockClipboardArray::LastColumn) break;
        if (!g.contains(j, Row::Selection, base)) break;
        for (int i = base; i <= base + P - 1; ++i) {
            takeSlice(k, j, i);
            g(j, Row::Selection, i).Code = 1;
            ++k;
        }
    } while ((endColumn > j || base < endBase) && k < capacity);
    finishCopy(k);
}

void EditCopyObject::Copyn2() {
    ScoreGridArray& g = model().ScoreGrid;
    beginCopy();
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
        nextColumn(j, a, P, W);
        if (!g.contains(j, Row::Selection, a) || k > BlockClipboardArray::LastColumn) break;
        // A bar column leaves its slice empty, so that the bars of a passage
        // copied bar by bar fall on the target's bars again.
        if (g.code(j, Row::BarRow, a) == 0) takeSlice(k, j, a);
        g(j, Row::Selection, a).Code = 1;
        ++k;
    } while ((endColumn > j || a < b) && k < capacity);
    finishCopy(k);
}

void EditCopyObject::Writen() {
    const int count = pasteLength();
    if (count <= 0) return;
    const int P = parts();
    const int W = wrapColumn();
    int i = setting(S::EditColumn) - 1;
    const int line = setting(S::EditLine);
    int b = line - partOf(line);
    int j = 0;
    if (!systemInScore(b + P - 1)) return;
    do {
        if (nextColumn(i, b, P, W) && !systemInScore(b + P - 1)) return;
        for (int l = b; l <= b + P - 1 && j < count; ++l) {
            writeSlice(j, i, l);
            ++j;
        }
    } while (j < count);
}

void EditCopyObject::Writen2() {
    const int count = pasteLength();
    if (count <= 0) return;
    const int P = parts();
    const int W = wrapColumn();
    int i = setting(S::EditColumn) - 1;
    int line = setting(S::EditLine);
    int k = 0;
    if (!systemInScore(line - partOf(line) + P - 1)) return;
    const ScoreGridArray& g = model().ScoreGrid;
    for (;;) {
        if (nextColumn(i, line, P, W) && !systemInScore(line - partOf(line) + P - 1)) return;
        int next = k + 1;
        if (g.code(i, Row::BarRow, line) != 0) {
            // The target's bar column is never written: a slice with content
            // waits for the next column, an empty one is spent here.
            if (sliceHoldsSomething(k)) next = k;
        } else {
            writeSlice(k, i, line);
        }
        if (next >= count) return;
        k = next;
    }
}

bool Kuaifz(int32_t 是否是转换老版本) {
    if (是否是转换老版本 == 0) DoCtrlz();
    // No room, no paste: writing over what could not be pushed on would lose it.
    const bool room = EditCopy().Yidongn();
    if (room)
        EditCopy().Writen();
    else if (是否是转换老版本 == 0)
        DropCurrentStep();  // nothing moved: no step for undo to offer
    if (是否是转换老版本 == 1) ClearUNDO();
    pasteView().clearWindow();
    services().Drawwn(0);
    return room;
}

void Kuaifz2() {
    DoCtrlz();
    EditCopy().Writen2();
    pasteView().clearWindow();
    services().Drawwn(0);
}

}  // namespace lumi
