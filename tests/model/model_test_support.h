#pragma once

#include "model/defaults.h"
#include "model/messages.h"
#include "model/model.h"
#include "model/newscore.h"
#include "model/tips.h"

// A model as the program has it after its start: defaults, then a new score.
inline void startFresh() {
    lumi::resetModel();
    lumi::InitMessageTable();
    lumi::InitGlobals();
    lumi::InitTips();
    lumi::Newclear();
}
