// The main window's side of the electronic keyboard and of the converter
// settings window: the menu item "演奏电子琴", the hooks the two windows
// reach the main window through, and the edit modes' host of the join point.
#pragma once

namespace lumi {

class Form1;

void wireInstruments(Form1* w);
void unwireInstruments();

}  // namespace lumi
