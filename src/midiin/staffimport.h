// Import of staff-notation text files ("wxp#" files, extension .mus): the
// header goes into the score settings and texts, the staff cells into a staff
// array laid out 81 columns wide, which is converted into numbered notation
// and re-laid into the standard 57 columns.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace lumi {

struct StaffCell {
    uint8_t Pitch = 0;      // MIDI note number
    uint8_t NoteValue = 0;  // 1 whole, 2 half, 4 quarter, 8 eighth, 16, 32
    int16_t Code = 0;       // staff symbol code; 0 empty
};

// Columns 2..83, rows -4..37, lines -15..lastLine; row 36 counts the cells of its column.
class StaffArrayT {
public:
    static constexpr int kFirstColumn = 2, kLastColumn = 83, kFirstRow = -4, kLastRow = 37, kFirstLine = -15;
    void create(int lastLine);
    bool contains(int c, int r, int l) const {
        return c >= kFirstColumn && c <= kLastColumn && r >= kFirstRow && r <= kLastRow && l >= kFirstLine &&
               l <= lastLine_;
    }
    StaffCell& at(int c, int r, int l);
    const StaffCell& get(int c, int r, int l) const;
    int lastLine() const { return lastLine_; }

private:
    size_t index(int c, int r, int l) const;
    int lastLine_ = -16;
    std::vector<StaffCell> cells_;
};
StaffArrayT& StaffArray();

enum class StaffImportResult {
    Imported,  // the whole file
    CutShort,  // the cells stopped at a bad record; what came before is in the score
    Refused,   // not a staff file, or a header the score cannot hold: the score is untouched
};

struct StaffImport {
    StaffImportResult result = StaffImportResult::Refused;
    QString message;  // why, for the user; empty when the whole file came in
};

// Reads and converts; with Refused nothing of the score has changed.
StaffImport LoadStaffFile(const QString& path);
void ConvertStaffToJianpu();
// The menu command: save question, file dialog, import, repaint.
void 调五线谱_Click();

// The highest last line a staff file may have: re-laid into 57 columns the
// score must still fit the score's line limit.
constexpr int kStaffLastLineMax = 1300;

}  // namespace lumi
