// The largest score the format allows, shared by the benchmarks: 16 parts,
// lines 0..1991, every column of every line holding a note with its octave
// dot and duration line; optionally a text every tenth column, a line text per
// line and a bar line every few columns.
#pragma once

#include "model/defaults.h"
#include "model/messages.h"
#include "model/model.h"
#include "model/newscore.h"

namespace lumi::bench {

struct LargestScore {
    bool texts = false;     // a text cell every tenth column and a line text per line
    int barEvery = 0;       // a bar line every n-th column (0: none)
};

inline void buildLargestScore(const LargestScore& opt) {
    resetModel();
    InitMessageTable();
    InitGlobals();
    Newclear();
    Model& m = model();
    m.Settings[S::VoiceCount] = 16;
    m.Settings[S::LastLine] = kLastLineMax;
    ensureGridLines(kLastLineMax + 16);
    for (int l = 0; l <= kLastLineMax; ++l) {
        if (opt.texts) m.lineText(l) = QStringLiteral("歌詞 第%1行").arg(l);
        for (int c = m.FirstColumn; c < m.ColumnLimit; ++c) {
            ScoreCell& n = m.ScoreGrid(c, Row::Melody, l);
            n.Code = CellCode::Note;
            n.Degree = static_cast<uint8_t>(1u << (c % 7));
            n.Aux = static_cast<uint8_t>(60 + c % 12);
            m.ScoreGrid(c, Row::Melody - 1, l).Code = CellCode::OctaveUp1;
            m.ScoreGrid(c, Row::DurationMarks, l).Code = CellCode::DurationLine1;
            int filled = 3;
            if (opt.texts && c % 10 == 0) {
                ScoreCell& t = m.ScoreGrid(c, 28, l);
                t.Code = CellCode::TextCell;
                t.Text = QStringLiteral("漸強~細明體~False~False~");
                t.Aux = 10;
                ++filled;
            }
            if (opt.barEvery > 0 && c % opt.barEvery == 0) {
                m.ScoreGrid(c, Row::BarRow, l).Code = CellCode::BarLine;
                ++filled;
            }
            m.ScoreGrid(c, Row::FillCounter, l).Code = static_cast<int16_t>(filled);
        }
    }
}

}  // namespace lumi::bench
