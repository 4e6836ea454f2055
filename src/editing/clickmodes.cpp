/*
 * Carries out the clicks that a toolbar mode has claimed: picking a join point, shifting columns,
 * pasting, and marking the corners of a block or a beaming range. Edittt reaches
 * StandardClickModes::handle through its mode table, and handle picks the function by branch
 * number. The functions leave positions and amounts in Settings before they call the shift, copy,
 * paste or beaming routines, which get no position as an argument. Two-corner modes keep their
 * progress in a state setting, 2 for the first corner and 1 for the second. Messages and button
 * states go out through the click mode host and the edit host.
 */
#include "clickmodes.h"

#include "edithost.h"
#include "model/model.h"
#include "restructure/clipboard.h"
#include "restructure/notes.h"
#include "restructure/undo.h"

#include <algorithm>
#include <typeinfo>

namespace lumi {

namespace {

int setting(int i) { return model().Settings.whole(i); }
void setSetting(int i, double v) { model().Settings[i] = static_cast<float>(v); }

// The store starts with a plain ClickModeHost, and setClickModeHost turns null into another, so
// callers need no null test.
std::shared_ptr<ClickModeHost>& hostStore() {
    static std::shared_ptr<ClickModeHost> h = std::make_shared<ClickModeHost>();
    return h;
}

// A paste clears the window through the main window's Cls, as every other edit does.
struct EditHostPasteView : PasteView {
    void clearWindow() override { editHost().clearWindow(); }
};

// Why a paste was refused; the paste itself stays silent.
const QString kPasteRefusedParts = QStringLiteral("系统信息：复制时的声部数与现在不同，没有粘贴。");
const QString kPasteRefusedKind = QStringLiteral("系统信息：剪贴板里是另一种复制，没有粘贴。");
const QString kPasteNothingCopied = QStringLiteral("系统信息：还没有复制，没有粘贴。");

// A voice count of 0 counts as 1 part and 20 as 16, so the amounts multiplied by it do not become
// zero or change sign.
int parts() { return std::clamp(setting(S::VoiceCount), 1, 16); }

}  // namespace

QString insertRefusedMessage() { return QStringLiteral("系統信息：已到最多行數，沒有插入。"); }
QString pasteRefusedMessage() { return QStringLiteral("系統信息：已到最多行數，沒有粘貼。"); }

namespace {

void setEditPoint(int column, int row, int line) {
    setSetting(S::EditColumn, column);
    setSetting(S::EditRow, row);
    setSetting(S::EditLine, line);
}

// One column shift as an undo step of its own, with the clipboard length in
// Settings[227] kept across it.
template <typename Shift>
void runShift(int column, int row, int line, int amount, Shift&& shift) {
    // The place and the amount must be set before shift() runs. A positive amount inserts and a
    // negative one deletes. BlockStartColumn keeps the new column afterwards; only ShiftAmount is
    // put back.
    setEditPoint(column, row, line);
    setSetting(S::BlockStartColumn, column);
    const float saved = model().Settings[S::ShiftAmount];
    setSetting(S::ShiftAmount, amount);
    // The step is opened before the shift, which lets a refused shift drop it again from inside
    // the callback.
    DoCtrlz();
    shift();
    editHost().clearWindow();
    services().Drawwn(0);
    model().Settings[S::ShiftAmount] = saved;
}

// Columns of an all-parts shift: a whole line from a note column leaves the line head out.
int allPartsCount(int column) {
    const Model& m = model();
    int n = setting(S::InsertDeleteCount);
    // If, say, FirstColumn is 1, FirstNoteColumn 7 and ColumnLimit 61, a whole line is 60 columns.
    // From column 7 on, the count becomes 60 - 6 = 54; from a column in the head it stays 60.
    if (n == m.ColumnLimit - m.FirstColumn && column >= m.FirstNoteColumn) n -= m.FirstNoteColumn - m.FirstColumn;
    return n;
}

// The second corner: the earlier of the two corners becomes the start.
void orderCorners(int startBase, int endBase, int column, int row, int line) {
    const int firstColumn = setting(startBase), firstLine = setting(startBase + 2);
    if (firstLine > line || (firstLine == line && firstColumn >= column)) {
        // The old start has to be copied to the end before the new corner overwrites it.
        for (int k = 0; k < 3; ++k) setSetting(endBase + k, model().Settings[startBase + k]);
        setSetting(startBase, column);
        setSetting(startBase + 1, row);
        setSetting(startBase + 2, line);
    } else {
        setSetting(endBase, column);
        setSetting(endBase + 1, row);
        setSetting(endBase + 2, line);
    }
}

void markFirstCorner(int column, int line) {
    // The pending flag makes Edittt clear the selection marks at the next click, so this mark
    // lasts only until the second corner is chosen. It is written without an undo step.
    setSetting(S::ClearSelectionPending, 1);
    setSetting(S::SelectionBoxExtra, -50);
    model().ScoreGrid(column, Row::Selection, line).Code = 1;
    services().Drawwn(0);
}

}  // namespace

ClickModeHost& clickModeHost() { return *hostStore(); }
void setClickModeHost(std::shared_ptr<ClickModeHost> h) {
    hostStore() = h ? std::move(h) : std::make_shared<ClickModeHost>();
}

// The join point is stored first, so it is in place when the converter window is shown and
// reloaded. The button calls follow truebuttons() so that their states are the last ones set.
bool pickJoinPoint(int column, int row, int line) {
    setSetting(S::JoinPointColumn, column);
    setSetting(S::JoinPointRow, row);
    setSetting(S::JoinPointLine, line);
    ClickModeHost& h = clickModeHost();
    h.hideMainWindowForConverter();
    h.showConverterWindow();
    h.truebuttons();
    h.enableToolButton(0, QStringLiteral("a3"), true);
    h.enableToolButton(0, QStringLiteral("a4"), true);
    h.enableToolButton(0, QStringLiteral("a5"), false);
    h.enableToolButton(0, QStringLiteral("a6"), false);
    h.showStatus(QStringLiteral("系统信息：") + QStringLiteral("欢迎使用。"));
    h.reloadConverterWindow();
    setSetting(S::CursorPatchInvalid, 1);
    return true;
}

// The amount covers the parts together: 3 columns in 4 parts give 12.
bool insertColumnsAllParts(int column, int row, int line) {
    bool made = true;
    runShift(column, row, line, allPartsCount(column) * parts(), [&made] {
        made = EditCopy().Yidongn();
        // Refused before it moved anything: no step is left for undo to offer.
        if (!made) DropCurrentStep();
    });
    if (!made) clickModeHost().showStatus(insertRefusedMessage());
    // The insert mode goes on to edit the column it has just made room at.
    return setting(S::InsertMode) == 0;
}

bool deleteColumnsAllParts(int column, int row, int line) {
    // The same amount as for an insert, but negative: 3 columns in 4 parts give -12.
    runShift(column, row, line, -allPartsCount(column) * parts(), [] { EditCopy().Yidongna(); });
    return true;
}

// The amount is multiplied by the number of parts here too, though one part is shifted. A
// whole-line count is not shortened as allPartsCount does. ShiftVariant matters only for
// inserting.
bool shiftColumnsOnePart(bool insert, int column, int row, int line) {
    const int amount = setting(S::InsertDeleteCount) * parts();
    if (insert)
        runShift(column, row, line, amount, [] {
            if (setting(S::ShiftVariant) != 0)
                EditCopy().YidongE();
            else
                EditCopy().Yidongc();
        });
    else
        runShift(column, row, line, -amount, [] { EditCopy().Yidongd(); });
    return true;
}

// Nothing copied yet: the clipboard's header names no parts.
bool clipboardEmpty() { return BlockClipboard().header().Aux == 0; }

// The tests go from empty clipboard to kind to part count, so the message names the first
// obstacle. Either the ClipKind setting or the clipboard header can rule out the kind.
bool pasteAllParts(int column, int row, int line) {
    const ClipCell& header = BlockClipboard().header();
    if (clipboardEmpty()) {
        clickModeHost().showStatus(kPasteNothingCopied);
    } else if (setting(S::ClipKind) != 2 && header.Degree != 2) {
        setEditPoint(column, row, line);
        // A block copied with another number of parts would land in the wrong parts.
        if (header.Aux == parts()) {
            if (!Kuaifz(0)) clickModeHost().showStatus(pasteRefusedMessage());
        } else
            clickModeHost().showStatus(kPasteRefusedParts);
    } else {
        clickModeHost().showStatus(kPasteRefusedKind);
    }
    // The mode ends and its button is released whether or not the paste was made, so another try
    // needs the command again.
    setSetting(S::PasteState, 0);
    editHost().releaseToolButton(2, QStringLiteral("a49"));
    services().DoNothing();
    return true;
}

// There is no comparison of part counts here, unlike pasteAllParts, since the block holds one
// part.
bool pasteOnePart(int column, int row, int line) {
    const ClipCell& header = BlockClipboard().header();
    if (clipboardEmpty()) {
        clickModeHost().showStatus(kPasteNothingCopied);
    } else if (setting(S::ClipKind) != 1 && header.Degree != 1) {
        setEditPoint(column, row, line);
        Kuaifz2();
    } else {
        clickModeHost().showStatus(kPasteRefusedKind);
    }
    setSetting(S::PasteState, 0);
    editHost().releaseToolButton(2, QStringLiteral("a50"));
    services().DoNothing();
    return true;
}

bool blockCorner(bool first, int column, int row, int line) {
    if (first) {
        // State 1 makes editModes send the next click to branch 9, the second corner.
        setSetting(S::BlockSelectState, 1);
        setSetting(S::BlockStartColumn, column);
        setSetting(S::BlockStartRow, row);
        setSetting(S::BlockStartLine, line);
        markFirstCorner(column, line);
        return true;
    }
    setSetting(S::BlockSelectState, 0);
    setSetting(S::SelectionBoxExtra, 60);
    // The corners must be in order before the copy, which gets no position as an argument.
    orderCorners(S::BlockStartColumn, S::BlockEndColumn, column, row, line);
    const bool onePart = setting(S::ClipKind) != 1;
    editHost().releaseToolButton(1, onePart ? QStringLiteral("a26") : QStringLiteral("a25"));
    services().DoNothing();
    // The old block is erased before the new copy, and below only the paste button that suits the
    // new kind stays enabled.
    BlockClipboard().erase();
    if (onePart)
        EditCopy().Copyn2();
    else
        EditCopy().Copyn();
    clickModeHost().enableToolButton(2, QStringLiteral("a49"), !onePart);
    clickModeHost().enableToolButton(2, QStringLiteral("a50"), onePart);
    return true;
}

bool beamRangeCorner(bool first, int column, int row, int line) {
    if (first) {
        setSetting(S::AutoBeamRangeState, 1);
        setSetting(S::AutoBeamStartColumn, column);
        setSetting(S::AutoBeamStartRow, row);
        setSetting(S::AutoBeamLine, line);
        markFirstCorner(column, line);
        return true;
    }
    setSetting(S::AutoBeamRangeState, 0);
    setSetting(S::SelectionBoxExtra, 60);
    orderCorners(S::AutoBeamStartColumn, S::AutoBeamEndColumn, column, row, line);
    // With BeamPassesMany set, state 2 makes the next click the first corner of another range, so
    // the button is not released.
    if (setting(S::BeamPassesMany) != 0) {
        setSetting(S::AutoBeamRangeState, 2);
    } else {
        editHost().releaseToolButton(1, QStringLiteral("a47"));
        services().DoNothing();
    }
    // Opened after both corners are known, so that one undo takes back the beaming of the whole
    // range.
    DoCtrlz();
    AutoLianXian();
    services().Drawwn(0);
    return true;
}

// The paste's Cls goes to the edit host unless the window installed a view of its own.
StandardClickModes::StandardClickModes() {
    // typeid compares the exact dynamic type, so a view derived from PasteView is left in place. A
    // second StandardClickModes finds the view installed by the first and does not replace it.
    if (typeid(pasteView()) == typeid(PasteView)) setPasteView(std::make_shared<EditHostPasteView>());
}

// The numbers must match the mode table in editModes. True ends the click; among these branches
// only 2 can return false.
bool StandardClickModes::handle(int branch, int column, int row, int line) {
    switch (branch) {
    case 1: return pickJoinPoint(column, row, line);
    case 2: return insertColumnsAllParts(column, row, line);
    case 3: return deleteColumnsAllParts(column, row, line);
    case 4: return shiftColumnsOnePart(true, column, row, line);
    case 5: return shiftColumnsOnePart(false, column, row, line);
    case 6: return pasteAllParts(column, row, line);
    case 7: return pasteOnePart(column, row, line);
    case 8: return blockCorner(true, column, row, line);
    case 9: return blockCorner(false, column, row, line);
    case 10: return beamRangeCorner(true, column, row, line);
    case 11: return beamRangeCorner(false, column, row, line);
    default: return ClickModes::handle(branch, column, row, line);
    }
}

}  // namespace lumi
