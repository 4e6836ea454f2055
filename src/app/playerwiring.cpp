/*
 * Gives the player its hold on the main window and manages the one playback-settings dialog.
 * MainPlayerView turns the player's calls into work on the window's frames, buttons, scroll bar
 * and timer, and installPlayerView swaps it in or out. showVoiceSettings hides the main window
 * while the dialog is open; the dialog's onClosed brings the window and its timer back with a
 * repaint.
 */
#include "playerwiring.h"

#include "drawing/command_icons.h"
#include "editing/toolcommands.h"
#include "mainwindow.h"
#include "model/model.h"
#include "playback/channels.h"
#include "playback/idlewait.h"
#include "playback/player.h"
#include "voicesettings_dialog.h"

#include <QAction>
#include <QCoreApplication>
#include <QFrame>
#include <QPointer>
#include <QScrollBar>
#include <memory>

namespace lumi {

namespace {

class MainPlayerView : public PlayerView {
public:
    explicit MainPlayerView(Form1* w) : w_(w) {}

    // Event handlers run in here and may destroy the window, so the methods that use w_ test it at
    // each call.
    void yield() override { QCoreApplication::processEvents(); }
    void idle(double realMs) override { rest_.rest(realMs); }
    void showPlayCursors(bool visible) override {
        if (!w_) return;
        for (int k = 0; k < 4; ++k)
            if (QFrame* f = w_->playCursor(k)) f->setVisible(visible);
    }
    // The end is a position, not a width: 3000 twips with the frame at x 80 gives 200 - 80 = 120
    // pixels, and never less than 1.
    void setPlayCursorEnd(int item, int x2Twips) override {
        if (!w_) return;
        if (QFrame* f = w_->playCursor(item)) f->resize(std::max(1, x2Twips / 15 - f->x()), std::max(1, f->height()));
    }
    // Without the qualifier the method would call itself without end.
    void LineCls() override { lumi::LineCls(); }
    int scrollValue() const override { return w_ && w_->scrollBar() ? w_->scrollBar()->value() : 0; }
    void setScrollValue(int value) override { toolWindow().setScrollBarValue(value); }
    void scrollChanged() override {
        if (w_) VScroll1_Change(*w_, scrollValue());
    }
    void setPlayButton(bool stopPicture, const QString& tooltip) override {
        QAction* a = w_ ? w_->toolButton(QStringLiteral("a3")) : nullptr;
        if (!a) return;
        a->setIcon(stopPicture ? StopIcon() : CommandIcon(3));
        a->setToolTip(tooltip);
    }
    void setPauseTooltip(const QString& tooltip) override {
        if (QAction* a = w_ ? w_->toolButton(QStringLiteral("a5")) : nullptr) a->setToolTip(tooltip);
    }
    void setButtonEnabled(int key, bool enabled) override { toolWindow().setButtonEnabled(toolKey(key), enabled); }
    void setFollowPressed(bool pressed) override { toolWindow().setPressed(QStringLiteral("a4"), pressed); }
    void setStatus(const QString& text) override { toolWindow().setStatusText(1, text); }
    void setTimerEnabled(bool on) override {
        if (w_) w_->setTimerEnabled(on);
    }
    void lockButtons() override { falsebuttons(); }
    void unlockButtons() override { truebuttons(); }

private:
    QPointer<Form1> w_;
    IdleWait rest_;
};

std::unique_ptr<MainPlayerView>& viewStore() {
    static std::unique_ptr<MainPlayerView> v;
    return v;
}

QPointer<OpenDlg>& dialogStore() {
    static QPointer<OpenDlg> d;
    return d;
}

}  // namespace

void installPlayerView(Form1* window) {
    // The old view is taken out of the player before it is destroyed, so that no pointer to it is
    // left behind.
    setPlayerView(nullptr);
    viewStore().reset();
    if (!window) return;
    viewStore() = std::make_unique<MainPlayerView>(window);
    setPlayerView(viewStore().get());
}

OpenDlg& voiceSettingsWindow(Form1* window) {
    QPointer<OpenDlg>& d = dialogStore();
    // The QPointer clears itself when the parent window deletes the dialog, and the next call
    // makes a new one; until then the window argument is ignored.
    if (!d) {
        d = new OpenDlg(window);
        QPointer<Form1> w(window);
        d->onClosed = [w] {
            if (!w) return;
            w->show();
            w->setTimerEnabled(true);
            services().Drawwn(0);
        };
        d->Form_Load();
    }
    return *d;
}

void showVoiceSettings(Form1* window) {
    if (window) {
        window->hide();
        window->setTimerEnabled(false);
    }
    OpenDlg& d = voiceSettingsWindow(window);
    // Loads a dialog kept from an earlier showing afresh.
    d.Form_Load();
    d.show();
}

void MainWindowServices::SendProgramChanges(int part) { lumi::SendProgramChanges(part); }

}  // namespace lumi
