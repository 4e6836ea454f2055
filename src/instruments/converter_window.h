// The converter settings window Form4 ("簡譜轉換設置"): the voice count, the
// voice, the conversion spacing, the key and the join point of a live
// conversion, and its start button.  The panels' cycles are window-free
// functions over Settings; the window shows them.
#pragma once

#include <QDialog>
#include <QHash>
#include <functional>

class QLabel;
class QPushButton;
class QMenuBar;

namespace lumi {

// Settings of the window.
namespace C {
constexpr int VoiceCountCode = 467;    // 0..4
constexpr int VoiceCount = 473;        // 1, 2, 4, 8, 16
constexpr int Voice = 468;             // 0 .. count - 1
constexpr int Spacing = 916;           // 1..8
constexpr int ClefChoice = 201;        // 203, 201, 200, 51, 50; 0 after a join point
constexpr int PickJoinPoint = 913;
constexpr int LastClickTime = 474;
constexpr int ClickCount = 475;
constexpr int KeyTarget = 1118;
constexpr int ScoreKey = 1117;
}  // namespace C

// The three counters' texts as the window shows them.
QString voiceCountText();  // "声部数目 1" .. "声部数目 16"; empty for an unknown code
QString voiceText();       // "第几声部 1"
QString spacingText();     // "转换空隔 2"
// Form_Load's step: the voice count from its code (Settings[473] follows it).
void Form4_LoadValues();
void SSPanel5_Click();  // next voice count; the voice back to the first
void SSPanel2_Click();  // next voice
void SSPanel8_Click();  // next spacing, 1..8
// Form_Click: a run of five background clicks, each within 300 ms of the
// one before, opens the greeting; true when it opened.
bool Form4_BackgroundClick();

// What the window needs of the main window.
struct ConverterWindowHooks {
    std::function<void(bool)> setMainVisible;
    std::function<void(bool)> setMainTimer;
};
void setConverterWindowHooks(ConverterWindowHooks hooks);

class Form4 : public QDialog {
    Q_OBJECT
public:
    explicit Form4(QWidget* parent = nullptr);
    ~Form4() override;
    // Form_Load: the texts, centred, the three counters from the settings.
    void load();
    QLabel* panel(const QString& name) const { return panels_.value(name); }
    QPushButton* startButton() const { return command1_; }
    QMenuBar* menus() const { return menuBar_; }

    void SSPanel7_Click();  // pick the join point in the score
    void qca12_Click();     // the key dialog
    void Command1_Click();  // start the conversion, then close

protected:
    void closeEvent(QCloseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void SetConversionTexts();
    void showValues();
    QMenuBar* menuBar_ = nullptr;
    QHash<QString, QLabel*> panels_;
    QPushButton* command1_ = nullptr;
    bool afterDouble_ = false;
};

// The one settings window; nullptr while it is not loaded.
Form4* converterSettingsWindow();
// Shows it modeless, loading it first.
void showConverterSettings();
// The join point was picked: the window again, its load run once more.
void reloadConverterSettings();

}  // namespace lumi
