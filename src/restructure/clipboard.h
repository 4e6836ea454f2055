// The block clipboard: a stretch of the score copied between two corners and
// pasted elsewhere, and the column shifts that make or close room for it.
//
// Two kinds exist.  Kind 1 copies every part of the systems between the
// corners and is pasted by first pushing the score after the target forward;
// kind 2 follows one part, leaves its bar columns out and is written over the
// target part, flowing around the target's bar-row signs.
#pragma once

#include "model/grid.h"

#include <cstdint>
#include <memory>

namespace lumi {

// One cell of the clipboard: the fields of a ScoreCell that copy and paste carry.
struct ClipCell {
    uint8_t Aux = 0;
    uint8_t Degree = 0;
    int16_t Code = 0;
    CellText Text;
    uint8_t Accidental = 0;
    uint8_t Extra = 0;
    uint8_t Dot = 0;
};

// Copy, paste and the column shifts all carry the same fields, so that what a
// shift moves is what a paste writes back; the other ScoreCell fields stay behind.
template <class From, class To>
void carryCell(const From& s, To& d) {
    d.Aux = s.Aux;
    d.Degree = s.Degree;
    d.Code = s.Code;
    d.Text = s.Text;
    d.Accidental = s.Accidental;
    d.Extra = s.Extra;
    d.Dot = s.Dot;
}

// Columns -1..2585, rows -3..37.  Clipboard column k >= 0 holds one slice:
// rows -3..36 of one score line at one grid column; a kind-1 copy stores the
// slices of a grid column part after part.  The header cell (-1, 11) holds
// the part count at copy time in Aux and the copy kind in Degree.
class BlockClipboardArray {
public:
    static constexpr int FirstColumn = -1;
    static constexpr int LastColumn = 2585;
    static constexpr int FirstRow = -3;
    static constexpr int LastRow = 37;
    static constexpr bool contains(int column, int row) {
        return column >= FirstColumn && column <= LastColumn && row >= FirstRow && row <= LastRow;
    }
    // Outside the bounds: the subscript error.
    ClipCell& operator()(int column, int row);
    const ClipCell& get(int column, int row) const;
    ClipCell& header() { return (*this)(-1, 11); }
    // Every cell zero, every text empty.
    void erase();

private:
    static size_t index(int column, int row);
    std::unique_ptr<ClipCell[]> cells_{new ClipCell[static_cast<size_t>(LastColumn - FirstColumn + 1) *
                                                    static_cast<size_t>(LastRow - FirstRow + 1)]};
};
BlockClipboardArray& BlockClipboard();

// The one object that copies, pastes and shifts blocks.  Its block
// operations read their parameters from Settings: corners A (213, 215) and
// B (203, 205), the edit point (218 column, 221 line), the amount in slices
// Settings[227] (the all-parts shifts; the clipboard length between copy and
// paste), the count Settings[930] and the scope Settings[1138].  The shifts
// record every moved and removed cell into the current undo step and neither
// open a step nor repaint.
class EditCopyObject {
public:
    // Writes the clipboard over the part of the target line, around its bar-row signs.
    void Writen2();
    // Writes the clipboard into every part of the target system; the room is
    // made by Yidongn first.
    void Writen();
    // Deletes Settings[930] columns in one part, up to the next bar-row sign
    // (Settings[1138] = 0) or to the end of the score.
    void Yidongd();
    // Inserts Settings[930] columns in one part, up to the next bar-row sign.
    void Yidongc();
    // Inserts Settings[930] columns in one part, to the end of the score.
    void YidongE();
    // Deletes -Settings[227] / P columns in every part of the system.
    void Yidongna();
    // Moves the line texts one system up onto the system that starts at `line`
    // (Chinese name: "delete one line of text").
    void 删除一行文本(int line);
    // Moves the line texts one system down from the system that starts at
    // `line` (Chinese name: "insert one line of text").
    void 插入一行文本(int line);
    // Inserts Settings[227] / P columns in every part of the system.  False
    // when the score cannot grow to hold what is pushed on; nothing moved then.
    bool Yidongn();
    // Copies one part between the corners (kind 2).
    void Copyn2();
    // Copies every part of the systems between the corners (kind 1).
    void Copyn();
};
EditCopyObject& EditCopy();

// The main window's side of a paste: its Cls before the repaint.
class PasteView {
public:
    virtual ~PasteView() = default;
    virtual void clearWindow() {}
};
PasteView& pasteView();
void setPasteView(std::shared_ptr<PasteView> v);

// Paste of kind 1: one undo step (flag 0) holding the push and the write, then
// Cls and a repaint.  Flag 1 (是否是转换老版本, "converting an old version")
// serves a re-layout: no step is opened and both rings are emptied after.
// False when the score could not grow to take the paste: nothing was
// written, and no undo step is left.
bool Kuaifz(int32_t 是否是转换老版本);
// Paste of kind 2 over the target part, as one undo step; Cls and repaint.
void Kuaifz2();

}  // namespace lumi
