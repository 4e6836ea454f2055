// frmDevCap, the MIDI input device chooser: a small fixed dialog, always
// modal and above every window, closed only by its OK button.
#pragma once

#include "midiin/midiinput.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

namespace lumi {

class DeviceChooserDialog : public QDialog {
public:
    explicit DeviceChooserDialog(QWidget* parent = nullptr);
    // The load: the notice, the list and the preselection.
    void load();
    QListWidget* list() const { return lstIn_; }
    QPushButton* okButton() const { return cmdOK_; }
    // The notice in the list's place when there is no device.
    QLabel* noDeviceLabel() const { return lblNone_; }
    const DeviceChooser& chooser() const { return chooser_; }

    // Escape and the window manager cannot close it.
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    DeviceChooser chooser_;
    QListWidget* lstIn_;
    QLabel* lblNone_;
    QPushButton* cmdOK_;
};

// The application's chooser: the dialog, modal over the main window.
class QtMidiInChooserHost : public MidiInChooserHost {
public:
    explicit QtMidiInChooserHost(QWidget* parent) : parent_(parent) {}
    void showChooser() override;

private:
    QWidget* parent_;
};

}  // namespace lumi
