// The electronic keyboard window FORMDZQ ("超級電子琴") and its beat-velocity
// window Form7 ("伴奏節拍設置").  The window shows and forwards; the key
// engine (keyboard.h, recording.h) does the work.  The window exists at most
// once: it is loaded on first use, shown modal from the main window's menu
// or kept hidden during live entry from the computer keyboard, and unloaded
// when it closes.
#pragma once

#include "keyboard.h"

#include <QDialog>
#include <QPointer>
#include <array>
#include <functional>

class QAction;
class QKeyEvent;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QScrollBar;
class QTimer;

namespace lumi {

// The 51 keys, drawn with QPainter: white and black keys, down or up, flat
// or raised.  A mouse press raises the key's click, the release puts it up.
class KeyboardKeys : public QWidget {
    Q_OBJECT
public:
    explicit KeyboardKeys(QWidget* parent);
    void setDown(int k, bool down);
    void setFlat(int k, bool flat);
    bool isDown(int k) const { return k >= 0 && k < kKeyCount && down_[static_cast<size_t>(k)]; }
    bool isFlat(int k) const { return k >= 0 && k < kKeyCount && flat_[static_cast<size_t>(k)]; }
    // The key under a point of the widget (black keys lie in front), -1 none.
    int keyAt(const QPoint& p) const;
    // Key k's rectangle in the widget.
    QRect keyRect(int k) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    std::array<bool, kKeyCount> down_{}, flat_{};
    int mouseKey_ = -1;
};

// What the keyboard window needs of the main window.
struct KeyboardWindowHooks {
    // The main window's timer on (true) or off.
    std::function<void(bool)> setMainTimer;
    // The Windows key code of a key event; 0 for a key that has none.
    std::function<int(const QKeyEvent&)> keyCode;
};
void setKeyboardWindowHooks(KeyboardWindowHooks hooks);

class FormDZQ : public QDialog {
    Q_OBJECT
public:
    explicit FormDZQ(QWidget* parent = nullptr);
    ~FormDZQ() override;

    // Form_Load: texts, recent list, settings, controls, layout 1, converter reset.
    void load();
    bool isLoadedWindow() const { return loaded_; }

    // Controls by design name, for the tests and the tools.
    KeyboardKeys* keys() const { return keys_; }
    QScrollBar* slider(Slider s) const { return sliders_[static_cast<size_t>(s)]; }
    QLabel* valueLabel(Slider s) const { return values_[static_cast<size_t>(s)]; }
    QLabel* captionLabel(int designIndex) const;
    QPushButton* button(const QString& name) const;
    QAction* menuItem(const QString& name) const;
    QTimer* timer() const { return timer1_; }

    // The KeyboardView side.
    void setKeyDown(int k, bool down);
    void setKeyFlat(int k, bool flat);
    void showSlider(Slider s, int value);
    void setSliderLabel(Slider s, const QString& text);
    void setFirstSliderCaption(const QString& text);
    void setAccompButtonText(const QString& text);
    void setReplayButtonText(const QString& text);
    void setMenuChecked(const QString& name, bool on);
    void setRecentCaptions(const QStringList& captions);
    void setBackColor(int colour);
    void setControlsEnabled(bool on);
    void setTimerInterval(int ms);

signals:
    void unloaded();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void SetKeyboardTexts();
    void buildMenus();
    void buildControls();
    void Command2_Click();
    void BJYSDZ_Click();
    void QMSZ_Click();

    bool loaded_ = false;
    QMenuBar* menuBar_ = nullptr;
    QWidget* client_ = nullptr;
    KeyboardKeys* keys_ = nullptr;
    std::array<QScrollBar*, kSliderCount> sliders_{};
    std::array<QLabel*, kSliderCount> values_{};
    std::array<QLabel*, kSliderCount> captions_{};
    QHash<QString, QPushButton*> buttons_;
    QHash<QString, QAction*> menuItems_;
    QTimer* timer1_ = nullptr;
    QPixmap picture_;
};

// The one keyboard window; nullptr while it is not loaded.
FormDZQ* keyboardWindow();
// Loaded (its load runs) on first use, not shown.
FormDZQ* loadKeyboardWindow();
// The main window's "演奏電子琴": shown modal until it closes.
void showKeyboardWindowModal(QWidget* mainWindow);
// Live entry from the computer keyboard: loaded and kept hidden above the screen.
void loadKeyboardWindowHidden();
// Closes the window through its close request; false when it refused (a replay runs).
bool unloadKeyboardWindow();

// Form7: the beat velocities of one metre (Settings[905]).
class Form7 : public QDialog {
    Q_OBJECT
public:
    explicit Form7(QWidget* parent = nullptr);
    QScrollBar* slider(int b) const { return b >= 0 && b < 4 ? sliders_[static_cast<size_t>(b)] : nullptr; }
    QLabel* valueLabel(int b) const { return b >= 0 && b < 4 ? values_[static_cast<size_t>(b)] : nullptr; }
    QLabel* panel() const { return panel_; }

private:
    std::array<QScrollBar*, 4> sliders_{};
    std::array<QLabel*, 4> values_{};
    QLabel* panel_ = nullptr;
};
// BZSZ_Click(index): metre index + 1 edited in Form7, shown modal.
void BZSZ_Click(int index, QWidget* parent);

}  // namespace lumi
