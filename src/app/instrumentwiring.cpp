/*
 * Gives the keyboard window and the converter's settings window callbacks into the main window.
 * wireInstruments installs two hook sets and the click-mode host and connects the menu item;
 * unwireInstruments deletes both windows if open and empties the hooks. The callbacks hold the
 * main window weakly and do nothing once it is gone.
 */
#include "instrumentwiring.h"

#include "input.h"
#include "mainwindow.h"
#include "editing/clickmodes.h"
#include "editing/toolcommands.h"
#include "instruments/converter_window.h"
#include "instruments/keyboard_window.h"

#include <QAction>
#include <QPointer>

namespace lumi {

namespace {

// The join point's click: the main window gives way to the converter's settings window.
class MainClickModeHost : public ClickModeHost {
public:
    explicit MainClickModeHost(Form1* w) : w_(w) {}
    void enableToolButton(int, const QString& key, bool enabled) override {
        // The toolbar number is not needed, since the key alone finds the button. An unknown key
        // or a destroyed window leaves nothing to switch.
        if (QAction* a = w_ ? w_->toolButton(key) : nullptr) a->setEnabled(enabled);
    }
    void hideMainWindowForConverter() override {
        if (!w_) return;
        w_->hide();
        w_->setTimerEnabled(false);
    }
    void showConverterWindow() override { showConverterSettings(); }
    void truebuttons() override { lumi::truebuttons(); }
    void showStatus(const QString& text) override {
        if (w_) w_->setStatusPanel(1, text);
    }
    void reloadConverterWindow() override { reloadConverterSettings(); }

private:
    // Becomes null when the window is destroyed, so the shared host may outlive it.
    QPointer<Form1> w_;
};

}  // namespace

void wireInstruments(Form1* w) {
    QPointer<Form1> window(w);
    KeyboardWindowHooks k;
    k.setMainTimer = [window](bool on) {
        if (window) window->setTimerEnabled(on);
    };
    k.keyCode = [](const QKeyEvent& e) { return windowsKeyCode(e); };
    setKeyboardWindowHooks(std::move(k));
    ConverterWindowHooks c;
    c.setMainVisible = [window](bool on) {
        if (window) window->setVisible(on);
    };
    c.setMainTimer = [window](bool on) {
        if (window) window->setTimerEnabled(on);
    };
    setConverterWindowHooks(std::move(c));
    setClickModeHost(std::make_shared<MainClickModeHost>(w));
    // "演奏电子琴": the keyboard window, modal; the main window's timer rests meanwhile.
    if (QAction* a = w->menuItem(QStringLiteral("xingshang")))
        QObject::connect(a, &QAction::triggered, w, [window] {
            if (window) showKeyboardWindowModal(window);
        });
}

// The two windows go first, while their hooks are still in place for whatever they call as they
// close.
void unwireInstruments() {
    if (FormDZQ* k = keyboardWindow()) delete k;
    if (Form4* f = converterSettingsWindow()) delete f;
    setKeyboardWindowHooks({});
    setConverterWindowHooks({});
    setClickModeHost(nullptr);
}

}  // namespace lumi
