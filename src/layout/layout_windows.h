// The page setup window SeZiWindow, the print preview window printshow and
// the main window's print preview, print and EPS commands.
#pragma once

#include "pagesetup.h"

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <array>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace lumi {

class SeZiWindowDialog : public QDialog {
public:
    // Shows the page setup state, created with its load procedure when it does not exist.
    explicit SeZiWindowDialog(QWidget* parent = nullptr);
    ~SeZiWindowDialog() override;
    QCheckBox* check(int i) const { return checks_.at(static_cast<size_t>(i)); }
    QRadioButton* paperOption(int k) const { return option1_.at(static_cast<size_t>(k)); }
    QRadioButton* linesOption(int k) const { return option2_.at(static_cast<size_t>(k)); }
    QScrollBar* bar(PageBar b) const { return bars_.at(static_cast<size_t>(b)); }
    QLabel* barLabel(PageBar b) const { return barLabels_.at(static_cast<size_t>(b)); }
    QPushButton* fontButton(int k) const { return k == 1 ? lyricFont_ : digitFont_; }
    QPushButton* refreshButton() const { return refresh_; }
    QPushButton* printButton() const { return print_; }

protected:
    void done(int r) override;

private:
    void show_();
    std::array<QCheckBox*, 12> checks_{};
    std::array<QRadioButton*, 2> option1_{};
    std::array<QRadioButton*, 3> option2_{};
    std::array<QScrollBar*, static_cast<size_t>(PageBar::Count)> bars_{};
    std::array<QLabel*, static_cast<size_t>(PageBar::Count)> barLabels_{};
    QPushButton *lyricFont_ = nullptr, *digitFont_ = nullptr, *refresh_ = nullptr, *print_ = nullptr;
    bool showing_ = false;
};
// The tab "屏幕設置" and the preview's settings button: the page setup, modal.
void showPageSetup(QWidget* parent);

class PrintShowWindow : public QDialog {
public:
    explicit PrintShowWindow(QWidget* parent = nullptr);
    QLabel* picture() const { return pic1_; }
    // The part of the window the page is seen through; nothing of the page shows outside it.
    QWidget* view() const { return view_; }
    // The page picture at paper size (what is saved and printed as it is).
    const QImage& pageImage() const { return image_; }
    // Shown size over paper size: at most 1, so that the whole page width fits the view.
    double shownScale() const { return scale_; }
    QScrollBar* hBar() const { return hscroll1_; }
    QScrollBar* vBar() const { return vscroll1_; }
    QPushButton* button(int design) const;  // Command1..Command9 by their numbers
    // 调整PIC合乎纸张大小: the picture at paper size and the scroll ranges.
    void fitPaper();
    // Renders page Settings[1176] into the picture.
    void renderPage();
    void Command8_Click();  // next page
    void Command9_Click();  // previous page
    void Command2_Click();  // save the picture
    void Command4_Click();  // print the picture as it is

protected:
    void closeEvent(QCloseEvent* e) override;
    void done(int r) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void closed();
    void placeView();
    void showPicture();
    void scrollPicture();
    QWidget* view_ = nullptr;
    QLabel* pic1_ = nullptr;
    QScrollBar* hscroll1_ = nullptr;
    QScrollBar* vscroll1_ = nullptr;
    std::array<QPushButton*, 10> buttons_{};
    QImage image_;
    QSize paperPixels_{794, 1123};
    double scale_ = 1.0;
    bool closedOnce_ = false;
};

// The main window that the preview hides and shows again, and the start page number.
void setLayoutMainWindow(QWidget* w);
// The preview window, created hidden (its load runs) when it does not exist.
PrintShowWindow& printShow();
bool printShowExists();
void unloadPrintShow();
// The page setup window is closed by the main window's tabs before they act.
void closePageSetup();

void 调整PIC合乎纸张大小();
// The print preview command (menu dyyp, Ctrl+Q, tab "排版效果").
void PrintPreviewCommand();
// The print command (menu 精密打印, Ctrl+P, tab "打印樂曲"): start page, printer, pages.
void PrintCommand();
// "輸出EPS": the preview's current page as an EPS file.
void OutputEpsCommand();
// Tests pretend a printer is installed (or none); no value: ask the system.
void setPrintersInstalledForTesting(std::optional<bool> installed);

}  // namespace lumi
