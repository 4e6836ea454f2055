// The grace-note window Form9 ("添加倚音") without its widgets: the choices
// it keeps and what each of its buttons writes into the score.
//
// A grace group lies around the main note at column c = Settings[1146] of
// line l = Settings[1147]: notes 1 and 2 in row 21 of columns c - 1 and
// c + 1, notes 3 and 4 in row 19 of the same columns, each note's octave
// mark in the row above it, the duration lines shared by notes 1 and 2 at
// (c, 21) and by notes 3 and 4 at (c, 19), and the before/after flag at
// (c, 20).  Every button works on the grid at once; the window writes no
// undo records and leaves the modified flag alone.
#pragma once

#include <cstdint>

namespace lumi {

class GraceEntryForm {
public:
    // The choices survive closing the window: the next opening starts with them.
    // The Degree of the next grace note (one bit, 128 a rest; 0 none).
    int32_t GraceDigit = 0;
    // 0 none; 1 one dot above, 2 two above, 3 one below, 4 two below, 5 three above, 6 three below.
    int32_t GraceOctaveChoice = 0;
    // 0 none; 1 to 3 duration lines.
    int32_t GraceLineChoice = 0;

    // Command8(index): the octave choices by button index (0, 1, 3, 4, 2, 5 give 1..6).
    void Command8_Click(int index);
    void Command10_Click() { GraceOctaveChoice = 0; }
    // Command7(index): digit buttons "1".."7" (0..6) and "0" (7).
    void Command7_Click(int index);
    void Command12_Click() { GraceDigit = 0; }
    // Command9(index): one, two or three duration lines.
    void Command9_Click(int index);
    void Command11_Click() { GraceLineChoice = 0; }

    // Writes grace note n (1..4) from the current choices.
    void enterNote(int n);
    void Command1_Click() { enterNote(1); }
    void Command2_Click() { enterNote(2); }
    void Command16_Click() { enterNote(3); }
    void Command18_Click() { enterNote(4); }

    // "清除一二音": notes 1 and 2, their marks, their lines and the flag.
    void Command3_Click();
    // "清除第二音", "清除第三音", "清除第四音": the note, its mark and the lines it shares.
    void Command4_Click();
    void Command15_Click();
    void Command17_Click();

    // "前倚音" and "後倚音": the notes come before (93) or after (92) the main note.
    void Command13_Click();
    void Command14_Click();

    // "確 定" and "取 消" do their part; the window then closes, and every
    // close runs Form_Unload.
    void Command5_Click();
    void Command6_Click();
    // A group without grace note 1 is removed with its flag.
    void Form_Unload();

private:
    void clearGraceNote(int side, int noteRow);
};
GraceEntryForm& form9();

}  // namespace lumi
