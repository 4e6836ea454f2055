// The main window's side of the click edit and of the tool commands: the
// hosts that the editing procedures reach the window through, the two
// small toolbars Toolbar2 and Toolbar3, and the tools-menu commands.
#include "mainwindow.h"
#include "midiinwiring.h"

#include "drawing/command_icons.h"
#include "drawing/atlas.h"
#include "drawing/glyphs.h"
#include "editing/barlines.h"
#include "editing/clickmodes.h"
#include "editing/edithost.h"
#include "editing/tooldialogs_qt.h"
#include "layout/tooldialogs_layout.h"
#include "editing/input.h"
#include "editing/toolcommands.h"
#include "instruments/keyboard_window.h"
#include "model/model.h"
#include "playback/transport.h"
#include "restructure/clipboard.h"
#include "restructure/notes.h"
#include "restructure/undo.h"
#include "playerwiring.h"
#include "voicesettings_dialog.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QToolBar>
#include <exception>

namespace lumi {

namespace {

constexpr int kTwipsPerPixel = 15;

class MainEditHost : public EditHost {
public:
    explicit MainEditHost(Form1* w) : w_(w) {}
    int32_t currentDegree() const override { return shellState().CurrentDegree; }
    void setCurrentDegree(int32_t d) override { shellState().CurrentDegree = d; }
    void setInputCursor(int column, int displayRow) override {
        shellState().InputCursorColumn = column;
        shellState().InputCursorLine = displayRow;
    }
    void clearWindow() override {
        if (w_ && w_->page()) w_->page()->clear(QColor::fromRgb(static_cast<QRgb>(model().BackgroundColour)));
    }
    void stampGlyph(int glyph, int xPixels, int yPixels, bool) override {
        if (!w_ || !w_->page()) return;
        Model& m = model();
        const int kept = m.CursorGlyph;
        m.CursorGlyph = glyph;
        try {
            DrawGlyph(xPixels * kTwipsPerPixel, yPixels * kTwipsPerPixel);
        } catch (const std::exception&) {
            // A glyph without a drawing leaves the page as it was.
        }
        m.CursorGlyph = kept;
        w_->pageChanged();
    }
    void releaseToolButton(int, const QString& key) override {
        if (QAction* a = w_ ? w_->toolButton(key) : nullptr) a->setChecked(false);
    }
    // The patch under the pointer sprite goes back before the click edits the page.
    void Fanfuback() override { lumi::Fanfuback(); }
    int windowLeft() const override { return w_ ? w_->x() * kTwipsPerPixel : 0; }
    int windowTop() const override { return w_ ? w_->y() * kTwipsPerPixel : 0; }

private:
    QPointer<Form1> w_;
};

// A shortcut is taken off while its menu is locked and given back when it opens again.
void lockShortcuts(QMenu* menu, bool lock) {
    static const char* const kKept = "lockedShortcut";
    for (QAction* item : menu->actions()) {
        if (QMenu* sub = item->menu()) {
            lockShortcuts(sub, lock);
        } else if (lock) {
            if (!item->shortcut().isEmpty()) {
                item->setProperty(kKept, item->shortcut());
                item->setShortcut(QKeySequence());
            }
        } else if (const QVariant kept = item->property(kKept); kept.isValid()) {
            item->setShortcut(kept.value<QKeySequence>());
            item->setProperty(kKept, QVariant());
        }
    }
}

class MainToolWindow : public ToolWindow {
public:
    explicit MainToolWindow(Form1* w) : w_(w) {}
    bool inputModeOn() const override { return shellState().InputModeOn; }
    void setInputModeOn(bool on) override { shellState().InputModeOn = on; }
    bool isPressed(const QString& key) const override {
        QAction* a = button(key);
        return a && a->isChecked();
    }
    void setPressed(const QString& key, bool on) override {
        if (QAction* a = button(key)) a->setChecked(on);
    }
    bool isButtonEnabled(const QString& key) const override {
        QAction* a = button(key);
        return a && a->isEnabled();
    }
    void setButtonEnabled(const QString& key, bool on) override {
        if (QAction* a = button(key)) a->setEnabled(on);
    }
    bool isStripVisible(int toolbar) const override {
        QToolBar* t = w_ ? w_->toolbar(toolbar) : nullptr;
        return t && t->isVisibleTo(w_);
    }
    void setStripVisible(int toolbar, bool on) override {
        if (QToolBar* t = w_ ? w_->toolbar(toolbar) : nullptr) t->setVisible(on);
    }
    void setMenuEnabled(const QString& name, bool on) override {
        QAction* a = w_ ? w_->menuItem(name) : nullptr;
        if (!a) return;
        a->setEnabled(on);
        // The items of a locked menu must not answer their shortcuts either.
        if (QMenu* m = a->menu()) lockShortcuts(m, !on);
    }
    void setCursorToolbarVisible(bool on) override {
        if (w_ && w_->cursorToolbar()) w_->cursorToolbar()->setVisible(on);
    }
    void setEntryMarkerVisible(bool on) override {
        if (w_ && w_->entryMarker()) w_->entryMarker()->setVisible(on);
    }
    void setSliderEnabled(bool on) override {
        if (w_ && w_->slider()) w_->slider()->setEnabled(on);
    }
    void focusSlider() override {
        if (w_ && w_->slider() && w_->slider()->isEnabled()) w_->slider()->setFocus();
    }
    void setStatusText(int panel, const QString& text) override {
        if (w_) w_->setStatusPanel(panel, text);
    }
    void setLineButtonsVisible(bool on) override {
        for (int k = 0; k < 4; ++k)
            if (QPushButton* b = w_ ? w_->lineButton(k) : nullptr) b->setVisible(on);
    }
    void setRowTextBoxesShown(bool on) override {
        for (int k = 0; k < 4; ++k) {
            if (QPlainTextEdit* t = w_ ? w_->rowTextBox(k) : nullptr) {
                t->setVisible(on);
                t->setEnabled(on);
            }
        }
    }
    QString rowText(int k) const override { return w_ ? w_->rowText(k) : QString(); }
    void setRowText(int k, const QString& text) override {
        if (w_) w_->setRowText(k, text);
    }
    void setScrollBarValue(int value) override {
        model().ScrollBarValue = value;
        if (w_ && w_->scrollBar()) w_->scrollBar()->setValue(value);
    }
    void setLineToolbarVisible(bool on) override {
        if (w_ && w_->lineToolbar()) w_->lineToolbar()->setVisible(on);
    }
    void setLineToolPressed(const QString& key, bool on) override {
        if (QAction* a = w_ ? w_->lineToolButton(key) : nullptr) a->setChecked(on);
    }
    void loadMidiReceiver() override {
        if (w_) loadMidiReceiverWindow(w_);
    }
    void unloadMidiReceiver() override { unloadMidiReceiverWindow(); }
    // The metre keys move the window's metre scroll bars, loading it hidden
    // when it is not loaded yet; their change handlers store the values.
    void setPlaybackMetre(int beatsPerBar, int beatUnit) override {
        if (!w_) return;
        OpenDlg& d = voiceSettingsWindow(w_);
        if (QSlider* s = d.findChild<QSlider*>(QStringLiteral("VScroll6"))) s->setValue(beatsPerBar);
        if (QSlider* s = d.findChild<QSlider*>(QStringLiteral("VScroll2"))) s->setValue(beatUnit);
    }
    void loadKeyboardWindow() override { loadKeyboardWindowHidden(); }
    void unloadKeyboardWindow() override { lumi::unloadKeyboardWindow(); }

private:
    QAction* button(const QString& key) const { return w_ ? w_->toolButton(key) : nullptr; }
    QPointer<Form1> w_;
};

class MainUndoControls : public UndoControls {
public:
    explicit MainUndoControls(Form1* w) : w_(w) {}
    void undoChanged(bool on) override { show("a53", "undofh", on); }
    void redoChanged(bool on) override { show("a54", "redofh", on); }
    void setScrollBarValue(int value) override {
        if (w_ && w_->scrollBar()) {
            model().ScrollBarValue = value;
            w_->scrollBar()->setValue(value);
        } else {
            UndoControls::setScrollBarValue(value);
        }
    }

private:
    void show(const char* key, const char* menu, bool on) {
        if (!w_) return;
        if (QAction* a = w_->toolButton(QString::fromLatin1(key))) a->setEnabled(on);
        if (QAction* a = w_->menuItem(QString::fromLatin1(menu))) a->setEnabled(on);
    }
    QPointer<Form1> w_;
};

// The click modes' side of the window: the paste keys after a block copy,
// the status bar, and the hand-over to the live converter's window.
class MainClickModeHost : public ClickModeHost {
public:
    explicit MainClickModeHost(Form1* w) : w_(w) {}
    void enableToolButton(int, const QString& key, bool enabled) override {
        if (QAction* a = w_ ? w_->toolButton(key) : nullptr) a->setEnabled(enabled);
    }
    void hideMainWindowForConverter() override {
        if (!w_) return;
        w_->hide();
        w_->setTimerEnabled(false);
    }
    void truebuttons() override { lumi::truebuttons(); }
    void showStatus(const QString& text) override {
        if (w_) w_->setStatusPanel(1, text);
    }
    void reloadConverterWindow() override { QCoreApplication::processEvents(); }

private:
    QPointer<Form1> w_;
};

// A paste clears the page as every other edit does.
class MainPasteView : public PasteView {
public:
    void clearWindow() override { editHost().clearWindow(); }
};

// The grouping after a note entry tells the bar's fill in the status bar and beeps when it is too long.
class MainGroupingStatus : public GroupingStatus {
public:
    explicit MainGroupingStatus(Form1* w) : w_(w) {}
    void showStatus(const QString& text) override {
        GroupingStatus::showStatus(text);
        if (w_) w_->setStatusPanel(1, text);
    }
    void beep() override { QApplication::beep(); }

private:
    QPointer<Form1> w_;
};

}  // namespace

void Form1::buildToolWiring() {
    setEditHost(std::make_shared<MainEditHost>(this));
    setToolWindow(std::make_shared<MainToolWindow>(this));
    setUndoControls(std::make_shared<MainUndoControls>(this));
    setToolDialogs(std::make_shared<LayoutToolDialogs>(this));
    setClickModeHost(std::make_shared<MainClickModeHost>(this));
    setGroupingStatus(std::make_shared<MainGroupingStatus>(this));
    setPasteView(std::make_shared<MainPasteView>());
    setTransportHandler(TransportCommand);
    wireMidiInput(this);

    // Toolbar2: the entry cursor's toolbar, shown in the keyboard entry modes.
    toolbar2_ = new QToolBar(client_);
    toolbar2_->setObjectName(QStringLiteral("Toolbar2"));
    toolbar2_->setMovable(false);
    toolbar2_->setGeometry(twips(0, 1080, 3600, 360));
    // Packed like the command toolbars (once its buttons are in), so all ten
    // pictures fit its width.
    toolbar2_->setIconSize(QSize(16, 16));
    toolbar2_->hide();

    // Toolbar3: the two free-line tools of the line-drawing mode.
    toolbar3_ = new QToolBar(client_);
    toolbar3_->setObjectName(QStringLiteral("Toolbar3"));
    toolbar3_->setMovable(false);
    toolbar3_->setGeometry(twips(0, 1080, 1200, 360));
    for (const char* k : {"弧线", "直线"}) {
        const QString key = QString::fromUtf8(k);
        QAction* a = toolbar3_->addAction(key);
        a->setObjectName(key);
        a->setIcon(NamedIcon(key));
        // The layout's tooltips: no table writes this hidden toolbar.
        a->setToolTip(QStringLiteral("画") + key);
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [a, key] {
            a->setChecked(!a->isChecked());
            Toolbar3_ButtonClick(key);
        });
        lineToolButtons_.insert(key, a);
    }
    toolbar3_->hide();

    // The line-settings buttons beside the rows.
    for (int k = 0; k < 4; ++k)
        connect(command1_[static_cast<size_t>(k)], &QPushButton::clicked, this,
                [k] { toolDialogs().showLineSettings(k); });

    auto on = [this](const char* name, void (*f)()) {
        if (QAction* a = menuItem(QString::fromLatin1(name))) connect(a, &QAction::triggered, this, [f] { f(); });
    };
    on("jpzysr", jpzysr_Click);
    on("jccw", jccw_Click);
    on("JWGYF", JWGYF_Click);
    on("JIANWGYF", JIANWGYF_Click);
    on("kusjcu", kusjcu_Click);
    on("undofh", undofh_Click);
    on("redofh", redofh_Click);
    if (QMenu* tools = menuBar()->findChild<QMenu*>(QStringLiteral("M4")))
        connect(tools, &QMenu::aboutToShow, this, [this] {
            menuItem(QStringLiteral("JWGYF"))->setText(JWGYF_Caption());
            menuItem(QStringLiteral("JIANWGYF"))->setText(JIANWGYF_Caption());
        });
    // The transport buttons start in the stopped state.
    for (const char* k : {"a5", "a6"}) toolButton(QString::fromLatin1(k))->setEnabled(false);
}

void Form1::unwireTools() {
    unwireMidiInput();
    setEditHost(nullptr);
    setToolWindow(nullptr);
    setUndoControls(nullptr);
    setToolDialogs(nullptr);
    setClickModeHost(nullptr);
    setGroupingStatus(nullptr);
    setPasteView(nullptr);
    setTransportHandler(nullptr);
}

}  // namespace lumi
