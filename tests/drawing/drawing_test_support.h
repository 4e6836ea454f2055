#pragma once

#include "drawing/drawing.h"
#include "model/geometry.h"
#include "model/defaults.h"
#include "model/messages.h"
#include "model/newscore.h"
#include "platform/fonts.h"

// A model after the program's start, with the music fonts registered and the
// atlas built, drawing into a recording stand-in for the main window.
inline lumi::RecordingSurface& startDrawing() {
    using namespace lumi;
    Fonts::registerMusicFonts();
    resetModel();
    resetDrawing();
    setServices(std::make_shared<DrawingServices>());
    InitMessageTable();
    InitGlobals();
    Newclear();
    static std::unique_ptr<RecordingSurface> window;
    window = std::make_unique<RecordingSurface>(1200, 900);
    drawing().mainWindow = window.get();
    BuildGlyphAtlas();
    window->clearLog();
    return *window;
}

// Writes a cell as the editor does, counting it in its column's fill counter once.
inline lumi::ScoreCell& putCell(int col, int row, int line, int code, uint8_t degree = 0, const QString& text = {},
                                uint8_t aux = 0) {
    using namespace lumi;
    ScoreGridArray& g = model().ScoreGrid;
    ScoreCell& c = g(col, row, line);
    if (c.Code == 0) g(col, Row::FillCounter, line).Code += 1;
    c.Code = static_cast<int16_t>(code);
    c.Degree = degree;
    c.Text = text;
    c.Aux = aux;
    return c;
}
