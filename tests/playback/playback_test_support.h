#pragma once

#include "model/linemaps.h"
#include "model/model_test_support.h"
#include "playback/compiler.h"

#include <initializer_list>

namespace lumi::test {

// A small score written cell by cell, with the column fill counters kept.
struct Score {
    Score() { startFresh(); }

    ScoreCell& cell(int c, int r, int l = 0) { return model().ScoreGrid(c, r, l); }
    ScoreCell& put(int c, int r, int l, int16_t code, uint8_t aux = 0, uint8_t degree = 0) {
        ScoreCell& x = cell(c, r, l);
        if (x.Code == 0) cell(c, Row::FillCounter, l).Code += 1;
        x.Code = code;
        x.Aux = aux;
        x.Degree = degree;
        return x;
    }
    // A note in a band row with its duration mark below and octave mark above.
    ScoreCell& note(int c, uint8_t degree, int16_t mark = 0, int l = 0, int row = Row::Melody, int16_t octave = 0) {
        ScoreCell& n = put(c, row, l, CellCode::Note, 0, degree);
        if (mark) put(c, row + 1, l, mark);
        if (octave) put(c, row - 1, l, octave);
        return n;
    }
    ScoreCell& sign(int c, int16_t code, int l = 0) { return put(c, Row::BarRow, l, code); }

    // Metre, tempo, accents and part level as settings record 0, which every compile applies.
    void settings(int beats, int unit, float tempo, std::initializer_list<int> accents = {120, 100, 110, 90},
                  int level = 120) {
        SettingsArray& s = model().Settings;
        s[S::BeatsPerBar] = static_cast<float>(beats);
        s[S::BeatUnit] = static_cast<float>(unit);
        s[S::Tempo] = tempo;
        int k = 0;
        for (int a : accents) s[S::BeatAccent(k++)] = static_cast<float>(a);
        for (int p = 0; p <= 20; ++p) s[S::PartLevel(p)] = static_cast<float>(level);
        fillSettingsRecord0FromSettings(true);
    }

    // As before a play command: the repaint numbers the markers, then the compile.
    void play() {
        model().Settings[S::MarkerCount] = 0;
        NumberSettingsMarkers();
        CompilePlayback();
    }
    void exportScore() {
        model().Settings[S::MarkerCount] = 0;
        NumberSettingsMarkers();
        CompileExport();
    }
    const RepeatEntry& entry(int kind, int number, int part = 1) { return model().repeatEntry(kind, number, 1, part); }
};

}  // namespace lumi::test
