// The jukebox takes the main window's place while it is open.
#include "instruments/jukebox_window.h"
#include "mainwindow.h"

namespace lumi {

namespace {
class MainWindowJukeboxHost : public JukeboxHost {
public:
    explicit MainWindowJukeboxHost(Form1* w) : w_(w) {}
    void hideMain() override {
        w_->hide();
        w_->setTimerEnabled(false);
        w_->setEnabled(false);
    }
    void showMain(bool keepDisabled) override {
        w_->show();
        w_->setTimerEnabled(true);
        // With keepDisabled true the window shows and its timer runs, but it takes no input.
        w_->setEnabled(!keepDisabled);
    }

private:
    Form1* w_;
};
}  // namespace

// Both objects are made at the first click and reused later. The host comes first because Form2 is
// handed a plain pointer to it.
void Form1::M31_Click() {
    if (!jukebox_) {
        jukeboxHost_ = std::make_unique<MainWindowJukeboxHost>(this);
        jukebox_ = std::make_unique<Form2>(jukeboxHost_.get());
    }
    jukebox_->M31_Click();
}

}  // namespace lumi
