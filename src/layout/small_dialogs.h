// The small dialogs of the score's texts and options: the key chooser Form8,
// the composer and lyricist dialog Sezi2, the free-text window Form10, the
// bar-number style, the part labels, the start page number and the line
// settings.  Each is built as it opens; its opener shows it modal.
#pragma once

#include <QDialog>
#include <QPointer>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace lumi {

// The key code of key button Command1(index): its semitones above C, taken in -2..9, plus 2.
int keyButtonCode(int index);
// Where a chosen key goes when the chooser closes: Settings[1117] while
// Settings[1118] is 1, else CurrentDegree (through the edit host).
void storeChosenKey(int code);

// Form8, "選擇調性".
class KeyChooserDialog : public QDialog {
public:
    explicit KeyChooserDialog(QWidget* parent = nullptr);
    QPushButton* keyButton(int index) const { return keys_.at(static_cast<size_t>(index)); }
    QPushButton* okButton() const { return ok_; }
    int code() const { return code_; }

protected:
    void done(int r) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void store();
    std::array<QPushButton*, 15> keys_{};
    QPushButton* ok_ = nullptr;
    int code_ = 2;
    bool stored_ = false;
};
// Shows the chooser modal; returns the code it stored.
int runKeyChooser(QWidget* parent);

// Sezi2, "設置作曲、作詞".
class CreditsDialog : public QDialog {
public:
    explicit CreditsDialog(QWidget* parent = nullptr);
    QLineEdit* composerBox() const { return text1_; }
    QLineEdit* lyricistBox() const { return text2_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

protected:
    void done(int r) override;

private:
    QLineEdit* text1_ = nullptr;
    QLineEdit* text2_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};
void runCreditsDialog(QWidget* parent);

// Form10, "請輸入文本": hidden by OK and reused; its close box destroys it.
class TextEntryWindow : public QDialog {
public:
    explicit TextEntryWindow(QWidget* parent = nullptr);
    QPlainTextEdit* textBox() const { return text1_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* fontButton() const { return font_; }
    // Shows it modal at the twips position with form10()'s text; afterwards
    // form10() holds the entry (empty after the close box).
    void runAt(int leftTwips, int topTwips);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    QPlainTextEdit* text1_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* font_ = nullptr;
    bool accepted_ = false;
};
// The process's one free-text window, created on first use.
TextEntryWindow& form10Window(QWidget* parent);

// 小节号风格, "小節號風格".
class BarNumberStyleDialog : public QDialog {
public:
    explicit BarNumberStyleDialog(QWidget* parent = nullptr);
    QCheckBox* shownBox() const { return check2_; }
    QCheckBox* boxedBox() const { return check1_; }
    QComboBox* intervalList() const { return combo1_; }

private:
    QCheckBox* check2_ = nullptr;
    QCheckBox* check1_ = nullptr;
    QComboBox* combo1_ = nullptr;
};

// 音色标记: one label per part.
class PartLabelsDialog : public QDialog {
public:
    explicit PartLabelsDialog(QWidget* parent = nullptr);
    QLineEdit* box(int i) const { return boxes_.at(static_cast<size_t>(i)); }
    QLabel* label(int i) const { return labels_.at(static_cast<size_t>(i)); }
    QPushButton* okButton() const { return ok_; }

private:
    std::array<QLineEdit*, 16> boxes_{};
    std::array<QLabel*, 16> labels_{};
    QPushButton* ok_ = nullptr;
};

// 指定页码, "打印前設置": the start page number.
int pageNumberOfText(const QString& text);
// 指定页码号: the number entered last, kept after the dialog closes.
int& 指定页码号();
class StartPageDialog : public QDialog {
public:
    explicit StartPageDialog(QWidget* parent = nullptr);
    QLineEdit* textBox() const { return text1_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    QLineEdit* text1_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// 行设置Dialog, "行屬性設置": the settings of line Settings[61] + CommandIndex.
class LineSettingsDialog : public QDialog {
public:
    explicit LineSettingsDialog(int commandIndex, QWidget* parent = nullptr);
    QRadioButton* kindOption(int i) const { return option1_.at(static_cast<size_t>(i)); }
    QScrollBar* spacingBar() const { return vscroll1_; }
    QLabel* spacingLabel() const { return label3_; }
    // Group boxes: 0 "樂器分組一" (kind 1), 1 "樂器分組二" (kind 2), 2 "鋼琴類連譜" (kind 3).
    QCheckBox* groupBox(int kind) const { return groups_.at(static_cast<size_t>(kind - 1)); }
    QCheckBox* forceBox() const { return check4_; }

protected:
    void done(int r) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void groupClicked(int kind);
    void store();
    int commandIndex_;
    std::array<QRadioButton*, 2> option1_{};
    QScrollBar* vscroll1_ = nullptr;
    QLabel* label3_ = nullptr;
    std::array<QCheckBox*, 3> groups_{};
    QCheckBox* check4_ = nullptr;
    int kindChoice_ = 0, spacingChoice_ = 0, groupChoice_ = 0, forceChoice_ = 0;
    bool stored_ = false;
};

// Centres a dialog on the screen of its parent (or the primary screen).
void centreOnScreen(QWidget* w);

}  // namespace lumi
