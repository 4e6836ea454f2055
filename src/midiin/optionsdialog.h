// The import options window 选择midi特性 as a Qt dialog: the file's tempo,
// metre and key, and the lists that override them.
#pragma once

#include "midiimport.h"

#include <QDialog>

class QComboBox;
class QLabel;

namespace lumi {

class MidiOptionsDialog : public QDialog {
public:
    explicit MidiOptionsDialog(QWidget* parent = nullptr);

    QComboBox* tempoList() const { return combo3_; }
    QComboBox* metreList() const { return combo2_; }
    QComboBox* keyList() const { return combo1_; }
    QComboBox* startList() const { return combo4_; }
    QLabel* tempoLabel() const { return label4_; }
    QLabel* metreLabel() const { return label6_; }
    QLabel* keyLabel() const { return label5_; }

private:
    void fillStartList();
    MidiOptionsForm form_;
    QComboBox *combo1_, *combo2_, *combo3_, *combo4_;
    QLabel *label4_, *label5_, *label6_;
};

// The app's options window: the dialog, shown modally over the main window.
class QtMidiImportWindows : public MidiImportWindows {
public:
    explicit QtMidiImportWindows(QWidget* parent) : parent_(parent) {}
    void showOptions() override;

private:
    QWidget* parent_;
};

}  // namespace lumi
