// The per-part playback settings window: a modeless window over the hidden
// main window.  Its values and change points live in VoiceSettings
// (src/playback/voicesettings.h); this file only shows them.
#pragma once

#include "playback/voicesettings.h"

#include <QDialog>
#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;

namespace lumi {

class OpenDlg : public QDialog {
    Q_OBJECT
public:
    explicit OpenDlg(QWidget* parent = nullptr);

    // The load: texts, slider range and change point 0.  May run again on a loaded window.
    void Form_Load();
    // Fills every control from Settings.
    void fill();
    // Shows the main window again, switches its timer on and repaints.
    std::function<void()> onClosed;

    VoiceSettings& values() { return v_; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void build();

    VoiceSettings v_;
    bool filling_ = false;
    std::array<QRadioButton*, 16> option_{};
    std::array<QPushButton*, 16> kind_{};
    std::array<QLabel*, 16> name_{};
    std::array<QPushButton*, 16> mode_{};
    std::array<std::array<QCheckBox*, 3>, 16> group_{};  // Check2, Check1, Check3: groups 1, 2, 3
    std::array<QSlider*, 16> accent_{};
    std::array<QLabel*, 16> accentLabel_{};
    std::array<QSlider*, 16> level_{};
    std::array<QLabel*, 16> levelLabel_{};
    QListWidget* list1_ = nullptr;
    QListWidget* list2_ = nullptr;
    QSlider *tempo_ = nullptr, *octave_ = nullptr, *beats_ = nullptr, *unit_ = nullptr;
    QLabel *tempoLabel_ = nullptr, *octaveLabel_ = nullptr, *beatsLabel_ = nullptr, *unitLabel_ = nullptr;
    QCheckBox* check4_ = nullptr;
    QSlider* hscroll1_ = nullptr;
    QPushButton* command4_ = nullptr;
    std::array<QLabel*, 4> headings_{};
    std::array<QPushButton*, 6> commands_{};  // Command1, 2, 3, 5, 6(0), 7
    std::array<QLabel*, 5> sliderCaptions_{};
    std::array<QLabel*, 6> groupHeadings_{};
};

}  // namespace lumi
