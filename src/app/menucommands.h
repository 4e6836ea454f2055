// The main window's menu commands that are not option switches: the
// background picture and colours, the tempo steps, the tools menu's debug
// captions, the help menu's about box and web pages, and the items that
// open the option dialogs.
#pragma once

class QWidget;

namespace lumi {

class Form1;

void wireMenuCommands(Form1& window);

void M32_Click(Form1& window);
void YSSZ2_Click(Form1& window);
void KCXTYS_Click(Form1& window);
void WYZSUWES_Click(Form1& window);
void YZSDJRS_Click(Form1& window);
void M4_Click(Form1& window);

}  // namespace lumi
