// The main window: the score page surrounded by the menus, the keyed
// toolbars, the status bar, the tabs, the speed slider and the scroll bar.
// Controls stand where the design puts them, in twips of the client area
// (15 to a pixel), because the page's drawing uses the same coordinates.
#pragma once

#include "drawing/toolbar_images.h"
#include "shell.h"
#include "startroutine.h"
#include "drawing/atlas.h"
#include "layout/pagesetup.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <memory>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QSlider;
class QTabBar;
class QTimer;
class QToolBar;

namespace lumi {

class ImageSurface;
class Form2;
class JukeboxHost;

// The digit drawn on note button aN (30..37): its degree, 0 for the rest a37.
int noteButtonDigit(int key);
// The design names of the part-count items of the settings menu (1..16
// parts) and of the conversion menu's items (2..16 parts).
const char* partCountItem(int parts);
const char* conversionItem(int parts);

// The client area's design size: 12030 x 8475 twips.
constexpr int kClientWidthPx = 802;
constexpr int kClientHeightPx = 565;

class Form1 : public QMainWindow, public StartWindow, public ShellView {
    Q_OBJECT
public:
    Form1();
    ~Form1() override;

    // StartWindow
    void load() override;
    void markPartCount() override { XXSZ_Click(); }
    void show() override { QMainWindow::show(); }
    void setTimerEnabled(bool on) override;
    void yield() override;
    void tipsArrived() override;
    void notice(const QString& text) override { setStatusPanel(1, text); }

    // ShellView
    QString rowText(int k) const override;
    void setRowText(int k, const QString& text) override;
    void showScrollBar() override;
    void setScrollPageStep(int step) override;
    void setStatusPanel(int panel, const QString& text) override;
    void setCaption(const QString& caption) override;
    void placeEntryCursor(int leftTwips, int topTwips, bool onPage) override;

    bool loaded() const { return loaded_; }
    // The model's calls into the window.
    void XXSZ_Click();
    void Initform();
    void Printye();
    void placeRowControls();
    void setUndoButtons(bool enabled);
    void loadBackgroundPicture(const QString& path);
    void DoNothing();
    // The jukebox, opened from its menu item; null until first opened.
    void M31_Click();
    Form2* jukeboxWindow() const { return jukebox_.get(); }
    // The page's backing picture changed: show it.
    void pageChanged();

    // For tests and the tools: the controls by their design names.
    QAction* menuItem(const QString& name) const { return menuItems_.value(name); }
    QAction* toolButton(const QString& key) const { return toolButtons_.value(key); }
    QToolBar* toolbar(int index) const;
    QScrollBar* scrollBar() const { return vscroll1_; }
    QLabel* statusPanel(int panel) const;
    ImageSurface* page() const { return page_.get(); }
    // The play-cursor lines Line1(0..3).
    QFrame* playCursor(int k) const { return k >= 0 && k < 4 ? line1_[static_cast<size_t>(k)] : nullptr; }
    QSlider* slider() const { return slider1_; }
    QLabel* entryMarker() const { return label1_; }
    // The reference ruler under the toolbars.
    QLabel* rulerPicture() const { return picture1_; }
    QPlainTextEdit* rowTextBox(int k) const { return k >= 0 && k < 4 ? text1_[static_cast<size_t>(k)] : nullptr; }
    QPushButton* lineButton(int k) const { return k >= 0 && k < 4 ? command1_[static_cast<size_t>(k)] : nullptr; }
    // Toolbar2, the entry-cursor toolbar, and Toolbar3, the line-drawing toolbar.
    QToolBar* cursorToolbar() const { return toolbar2_; }
    QToolBar* lineToolbar() const { return toolbar3_; }
    // The "弧线" and "直线" buttons of Toolbar3.
    QAction* lineToolButton(const QString& key) const { return lineToolButtons_.value(key); }

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void SetMainWindowTexts();
    void buildMenus();
    void buildToolbars();
    void buildControls();
    // Toolbar 3's pictures (atlasGlyphs) or the others, the sign pictures among them from images.
    void setPalettePictures(bool atlasGlyphs, ToolbarImages images = {});
    void refreshRecentCaptions();
    void toolButtonPressed(int toolbar, QAction* button);
    void buildToolWiring();
    // Takes the window's hosts out of the editing procedures again.
    void unwireTools();
    void TabStrip1_Click(int index);
    QAction* addMenuItem(QMenu* menu, const char* name, const QString& caption, const char* shortcut, int flags);
    QRect twips(int x, int y, int w, int h) const;

    bool loaded_ = false;
    QWidget* client_ = nullptr;
    QWidget* pageView_ = nullptr;
    std::unique_ptr<ImageSurface> page_;
    std::array<QToolBar*, 15> toolbars_{};
    QToolBar* toolbar2_ = nullptr;
    QToolBar* toolbar3_ = nullptr;
    QHash<QString, QAction*> lineToolButtons_;
    QHash<QString, QAction*> toolButtons_;
    QHash<QString, QAction*> menuItems_;
    QMenu* recentMenu_ = nullptr;
    QWidget* statusBar1_ = nullptr;
    std::array<QLabel*, 6> panels_{};
    QTabBar* tabStrip1_ = nullptr;
    QSlider* slider1_ = nullptr;
    QScrollBar* vscroll1_ = nullptr;
    QTimer* timer1_ = nullptr;
    QLabel* label1_ = nullptr;
    QLabel* picture1_ = nullptr;
    std::array<QPlainTextEdit*, 4> text1_{};
    std::array<QPushButton*, 4> command1_{};
    std::array<QFrame*, 4> line1_{};
    std::unique_ptr<JukeboxHost> jukeboxHost_;
    std::unique_ptr<Form2> jukebox_;
};

// The model services of the running editor: the drawing's and the page
// layout's, with the calls
// into the main window routed to it.
class MainWindowServices : public LayoutServices {
public:
    explicit MainWindowServices(Form1* window) : w_(window) {}
    void Drawwn(int column) override;
    void XXSZ_Click() override;
    void undoButtonsChanged(bool enabled) override;
    void scrollBarChanged(int value, int maximum) override;
    void loadBackgroundPicture(const QString& path) override;
    void placeRowControls() override;
    void DoNothing() override;
    void Printye() override;
    void SendProgramChanges(int part) override;
    void keyboardDefaults() override;

private:
    Form1* window() const { return w_ && w_->loaded() ? w_.data() : nullptr; }
    QPointer<Form1> w_;
};

}  // namespace lumi
