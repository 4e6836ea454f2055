// The export texts window ("轉換MIDI"): the title, copyright text and
// additional information that the MIDI file's first track carries, and the
// way to the stereo pan window.  Confirming stores the texts; the save step
// runs after the window has gone.
#pragma once

#include "playback/exportcommand.h"

#include <QDialog>
#include <array>

class QPlainTextEdit;

namespace lumi {

class ExportTextsDialog : public QDialog {
public:
    explicit ExportTextsDialog(QWidget* parent = nullptr);

    QPlainTextEdit* box(int index) const { return boxes_.at(static_cast<size_t>(index)); }

private:
    void changed(int index);
    ExportTexts values_;
    std::array<QPlainTextEdit*, 3> boxes_{};
    bool updating_ = false;
};

// The export's windows as Qt dialogs over the given parent (the main window).
class QtExportWindows : public ExportWindows {
public:
    explicit QtExportWindows(QWidget* parent) : parent_(parent) {}
    bool exportTexts() override;

private:
    QWidget* parent_;
};

}  // namespace lumi
