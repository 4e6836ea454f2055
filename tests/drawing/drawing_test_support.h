#pragma once

#include "drawing/drawing.h"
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
