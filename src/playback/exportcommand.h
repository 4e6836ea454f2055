// The MIDI export command: the export texts window, then the save step that
// asks for the file (and before replacing one) and runs the MIDI file writer.
//
// The windows sit behind ExportWindows, and the values they edit are kept in
// ExportTexts and PanValues, so the whole command runs without a window.
#pragma once

#include <QString>
#include <array>
#include <exception>
#include <memory>

namespace lumi {

// The three boxes of the export texts window, with their byte limits.
class ExportTexts {
public:
    enum Box { Copyright = 0, Title = 1, Info = 2 };
    // Bytes a box's text must stay below: 101 for the copyright text, 126 for the others.
    static int byteLimit(int box);

    // Fills the boxes from CopyrightText, WorkTitle and AdditionalInfo, each
    // fill running the change rule like a typed change.
    void load();
    // A box's text changed (typed, pasted or filled).  A text that reaches the
    // byte limit is refused as a whole: the box goes back to its last accepted
    // text (the program run's, kept in SessionVariants).  Returns the text the
    // box now shows.
    QString change(int box, const QString& text);
    const QString& text(int box) const { return texts_.at(static_cast<size_t>(box)); }
    // Characters the box takes: 30 for the title and 80 for the others until
    // its first change, then its length plus its byte limit.
    int maxLength(int box) const { return maxLength_.at(static_cast<size_t>(box)); }
    // Stores the three texts into the shared strings.
    void confirm() const;

private:
    std::array<QString, 3> texts_;
    std::array<int, 3> maxLength_{80, 30, 80};
};

// The working copy of the stereo pan window: one slider per part, 0..127.
class PanValues {
public:
    static constexpr int kRows = 16;
    // Every row to 64, then the active rows (the score's parts) from ChannelPan.
    void load();
    bool active(int row) const { return row >= 0 && row < activeRows_; }
    int slider(int row) const { return slider_.at(static_cast<size_t>(row)); }
    QString label(int row) const { return QString::number(slider(row)); }
    // The change handler of a slider: its label and its edited value follow.
    void move(int row, int value);
    // OK: the active rows' edited values become ChannelPan.
    void confirm() const;

private:
    int activeRows_ = 0;
    std::array<int, kRows> slider_{};
};

// Settings[1086 + c]: the pan window's edited value of row c.
int PanEditIndex(int row);

// The windows of the export.  The application installs the Qt ones; the
// default shows nothing and answers as if the user had cancelled.
class ExportWindows {
public:
    virtual ~ExportWindows() = default;
    // Shows the export texts window modally; true when the user confirmed,
    // after the texts were stored.
    virtual bool exportTexts() { return false; }
};
ExportWindows& exportWindows();
void setExportWindows(std::shared_ptr<ExportWindows> w);

// The File menu's "轉換MIDI": the export texts window, and on its confirm the save step.
void ExportMidiCommand();
// The save step: the save dialog, the overwrite question, the writer.  True when a file was written.
bool DoneMIDI();
// The file name the save dialog proposes for the score file (empty: never saved).
QString ProposedMidiName(const QString& scoreFileName);
// The system's description of an error that ended an export.
QString ExportErrorDescription(const std::exception& e);

}  // namespace lumi
