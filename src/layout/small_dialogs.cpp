/*
 * Builds the editor's small dialogs in code: key, credits, free text, bar-number style, part
 * labels, start page and line settings. A constructor makes its controls, lets the interface text
 * table write over the captions, and fills in current values where the dialog shows any. The
 * dialogs differ in when a choice takes effect. The key chooser and line settings store on any way
 * of closing, the bar-number style writes to the model at each click, and the credits wait for OK.
 * The free-text window is kept between uses, with its text and font held in form10().
 */
#include "small_dialogs.h"

#include "editing/edithost.h"
#include "model/geometry.h"
#include "model/model.h"
#include "model/scoretext.h"
#include "platform/dialogs.h"
#include "platform/vbnum.h"
#include "texts/interfacetexts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace lumi {

namespace {
// Fifteen twips make a pixel and the remainder is dropped: 1215 gives 81, 870 gives 58.
constexpr int px(int twips) { return twips / 15; }
QRect tw(int left, int top, int width, int height) { return {px(left), px(top), px(width), px(height)}; }
QString u(const char* s) { return QString::fromUtf8(s); }

QPushButton* button(QWidget* parent, const char* caption, QRect where) {
    auto* b = new QPushButton(u(caption), parent);
    b->setGeometry(where);
    // Push buttons in a QDialog are auto-default, so Enter in a text box could press one. A dialog
    // that wants Enter to act names its default button itself, as StartPageDialog does.
    b->setAutoDefault(false);
    return b;
}
QLabel* makeLabel(QWidget* parent, const QString& caption, QRect where) {
    auto* l = new QLabel(caption, parent);
    l->setGeometry(where);
    return l;
}
// A caption written top to bottom, one character a line; its text stays the
// caption itself, so the interface texts write it like any label's.
class VerticalLabel : public QLabel {
public:
    using QLabel::QLabel;
    // As wide as the widest single character and one font height per character, so a
    // three-character caption asks for three line heights.
    QSize sizeHint() const override {
        const QFontMetrics fm(font());
        int w = 0;
        for (QChar c : text()) w = std::max(w, fm.horizontalAdvance(c));
        return {w, fm.height() * static_cast<int>(text().size())};
    }

protected:
    // Replaces QLabel's own painting, which would set the text in a horizontal line. The pen is
    // therefore picked by hand, or a disabled caption would look enabled.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        const QFontMetrics fm(font());
        int y = 0;
        for (QChar c : text()) {
            p.drawText(QRect(0, y, width(), fm.height()), Qt::AlignHCenter | Qt::AlignTop, QString(c));
            y += fm.height();
        }
    }
};
QLabel* verticalLabel(QWidget* parent, const char* name, const char* caption, QRect where) {
    auto* l = new VerticalLabel(u(caption), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(where);
    return l;
}
// Hands the same button back, so a control can be created, named and assigned in one expression.
QPushButton* named(QPushButton* b, const char* name) {
    b->setObjectName(QString::fromLatin1(name));
    return b;
}
QLabel* named(QLabel* l, const char* name) {
    l->setObjectName(QString::fromLatin1(name));
    return l;
}
// Meant for constructors, before the dialog is shown: setWindowFlags hides a widget that is
// already visible.
void fixedDialog(QDialog* d, const char* title, int widthTwips, int heightTwips) {
    d->setWindowTitle(u(title));
    d->setFixedSize(px(widthTwips), px(heightTwips));
    d->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}
}  // namespace

void centreOnScreen(QWidget* w) {
    // The parent's screen is preferred, so on a desk with several monitors the dialog opens where
    // its parent is.
    QScreen* screen = w->parentWidget() ? w->parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect a = screen->availableGeometry();
    // Uses the widget's current size, so call this after the size is fixed.
    w->move(a.center() - QPoint(w->width() / 2, w->height() / 2));
}

// ---------------------------------------------------------------------------
// Key chooser

namespace {
// The semitones count from C and the position is in twips. Keys that sound alike share a value: bC
// and B are both -1, bG and #F both 6, bD and #C both 1.
struct KeyButton {
    const char* caption;
    int semitones;
    int left, top;
};
// Command1(0) .. Command1(14).
constexpr KeyButton kKeyButtons[15] = {
    {"1=bC", -1, 540, 300},  {"1=G", 7, 2025, 300},  {"1=bG", 6, 540, 810},  {"1=D", 2, 2025, 810},
    {"1=bD", 1, 540, 1320},  {"1=A", 9, 2025, 1320}, {"1=bA", 8, 540, 1830}, {"1=E", 4, 2025, 1830},
    {"1=bE", 3, 540, 2340},  {"1=B", -1, 2025, 2340}, {"1=bB", -2, 540, 2850}, {"1=#F", 6, 2025, 2850},
    {"1=F", 5, 540, 3360},   {"1=#C", 1, 2025, 3360}, {"1=C", 0, 1290, 4020},
};
}  // namespace

// The stored code is the semitones plus 2, which brings the table's range of -2 to 9 up to 0 to
// 11: bB gives 0, C gives 2, A gives 11. An index outside the table answers 2, the code of C.
int keyButtonCode(int index) {
    if (index < 0 || index >= 15) return 2;
    return kKeyButtons[index].semitones + 2;
}

// KeyTarget decides where the key goes: 1 sets the key of the score, while other values pass the
// code to the editing host and leave ScoreKey alone.
void storeChosenKey(int code) {
    SettingsArray& s = model().Settings;
    if (s[S::KeyTarget] == 1)
        s[S::ScoreKey] = static_cast<float>(code);
    else
        editHost().setCurrentDegree(code);
}

KeyChooserDialog::KeyChooserDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form8"));
    fixedDialog(this, "選擇調性", 3570, 5850);
    for (int i = 0; i < 15; ++i) {
        const KeyButton& k = kKeyButtons[i];
        QPushButton* b = button(this, k.caption, tw(k.left, k.top, 870, 390));
        b->setObjectName(QStringLiteral("Command1_%1").arg(i));
        // A press only remembers the code and leaves the dialog open, so the last key pressed
        // before closing is the one stored.
        connect(b, &QPushButton::clicked, this, [this, i] { code_ = keyButtonCode(i); });
        keys_[static_cast<size_t>(i)] = b;
    }
    ok_ = named(button(this, "确   定", tw(1185, 4980, 1200, 495)), "Command2");
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    applyTextTable(this, QStringLiteral("Form8"));
    centreOnScreen(this);
}

void KeyChooserDialog::store() {
    // Every way of closing stores the key, C when none was pressed.
    if (stored_) return;
    // Set before storing, because closing by the title bar comes here twice: closeEvent stores,
    // then QDialog::closeEvent rejects the dialog and so runs done().
    stored_ = true;
    storeChosenKey(code_);
}

void KeyChooserDialog::done(int r) {
    store();
    QDialog::done(r);
}

void KeyChooserDialog::closeEvent(QCloseEvent* e) {
    store();
    QDialog::closeEvent(e);
}

// The key has already been stored when exec() returns; the code handed back is for the caller's
// information and need not be stored again.
int runKeyChooser(QWidget* parent) {
    KeyChooserDialog d(parent);
    d.exec();
    return d.code();
}

// ---------------------------------------------------------------------------
// Composer and lyricist

CreditsDialog::CreditsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Sezi2"));
    fixedDialog(this, "設置作曲、作詞", 4185, 3240);
    named(makeLabel(this, u("作曲"), tw(690, 360, 800, 300)), "Label1_0");
    named(makeLabel(this, u("作词"), tw(690, 1170, 800, 300)), "Label1_1");
    text1_ = new QLineEdit(this);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setGeometry(tw(1545, 315, 1860, 375));
    text2_ = new QLineEdit(this);
    text2_->setObjectName(QStringLiteral("Text2"));
    text2_->setGeometry(tw(1545, 1125, 1860, 375));
    ok_ = named(button(this, "确定", tw(690, 1830, 1215, 495)), "Command1");
    cancel_ = named(button(this, "取消", tw(2190, 1830, 1215, 495)), "Command2");
    applyTextTable(this, QStringLiteral("Sezi2"));
    Model& m = model();
    // Empty credits are replaced in the model itself as the dialog opens, so the default texts
    // stay even when the user cancels.
    if (m.ComposerText.isEmpty()) m.ComposerText = m.MessageTable[46];
    if (m.LyricistText.isEmpty()) m.LyricistText = m.MessageTable[45];
    text1_->setText(m.ComposerText);
    text2_->setText(m.LyricistText);
    connect(ok_, &QPushButton::clicked, this, [this] {
        model().ComposerText = scoreText(text1_->text());
        model().LyricistText = scoreText(text2_->text());
        accept();
    });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    centreOnScreen(this);
}

// Runs for OK and Cancel alike. The redraw is needed after Cancel too, since opening the dialog
// may have put default credits into the model.
void CreditsDialog::done(int r) {
    QDialog::done(r);
    // The whole page is drawn again, so a changed line does not stand over the old one.
    services().Drawwn(0);
}

void runCreditsDialog(QWidget* parent) {
    CreditsDialog d(parent);
    d.exec();
}

// ---------------------------------------------------------------------------
// Free text

TextEntryWindow::TextEntryWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form10"));
    fixedDialog(this, "請輸入文本", 10380, 2190);
    ok_ = named(button(this, "确  定", tw(120, 60, 1215, 375)), "Command1");
    font_ = named(button(this, "字体设置", tw(1440, 60, 1215, 375)), "Command2");
    text1_ = new QPlainTextEdit(this);
    text1_->setGeometry(tw(120, 480, 10065, 1575));
    text1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text1_->setObjectName(QStringLiteral("Text1"));
    applyTextTable(this, QStringLiteral("Form10"));
    connect(ok_, &QPushButton::clicked, this, [this] {
        // hide() ends exec() without an accepted result code, so this flag is how runAt() tells OK
        // from the other ways out.
        accepted_ = true;
        // OK hides the window; it keeps its text and font for the next use.
        hide();
    });
    connect(font_, &QPushButton::clicked, this, [this] {
        TextEntryForm& f = form10();
        const FontChoice start{f.FontName, f.FontSize, f.FontBold, f.FontItalic};
        // Cancel in the font dialog keeps the font chosen before.
        if (const auto c = dialogs().chooseFont(u("字體"), start)) {
            // The font goes into form10() as soon as it is chosen, without waiting for the
            // window's OK.
            f.FontName = c->name;
            f.FontSize = c->size;
            f.FontBold = c->bold;
            f.FontItalic = c->italic;
        }
    });
}

// Shows the window at a position in twips and returns when it is closed. Text1 keeps its line ends
// as CR LF while the edit box works with LF alone, so the text is converted on the way in and back
// again on the way out.
void TextEntryWindow::runAt(int leftTwips, int topTwips) {
    TextEntryForm& f = form10();
    text1_->setPlainText(QString(f.Text1).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    move(px(leftTwips), px(topTwips));
    // The window is reused, so the flag may still be true from an earlier OK and must be cleared
    // before each run.
    accepted_ = false;
    exec();
    if (accepted_) {
        f.Text1 = text1_->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    } else {
        // The close box (or Escape) unloads the window: text and font are gone.
        f.unload();
        text1_->clear();
    }
}

// The close box also gives up the window object. Deletion is deferred because the window is still
// handling its own event here.
void TextEntryWindow::closeEvent(QCloseEvent* e) {
    accepted_ = false;
    QDialog::closeEvent(e);
    deleteLater();
}

// The QPointer turns null when the window is deleted, by its close box or along with its parent,
// and the next call then makes a new one. The parent argument counts only on such a call;
// otherwise the existing window keeps the parent it has.
TextEntryWindow& form10Window(QWidget* parent) {
    static QPointer<TextEntryWindow> w;
    if (!w) w = new TextEntryWindow(parent);
    return *w;
}

// ---------------------------------------------------------------------------
// Bar-number style

BarNumberStyleDialog::BarNumberStyleDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("小节号风格"));
    fixedDialog(this, "小節號風格", 1935, 1575);
    check2_ = new QCheckBox(u("小节号风格"), this);
    check2_->setObjectName(QStringLiteral("Check2"));
    check2_->setGeometry(tw(120, 120, 1700, 300));
    check1_ = new QCheckBox(u("方框样式"), this);
    check1_->setObjectName(QStringLiteral("Check1"));
    check1_->setGeometry(tw(120, 540, 1700, 300));
    combo1_ = new QComboBox(this);
    combo1_->setObjectName(QStringLiteral("Combo1"));
    combo1_->setGeometry(tw(120, 960, 1700, 360));
    for (const char* item : {"显示所有", "隔一显示", "隔二显示", "隔三显示", "隔四显示", "隔五显示", "隔六显示", "行首显示"})
        combo1_->addItem(u(item));
    combo1_->setPlaceholderText(u("显示间隔"));
    applyTextTable(this, QStringLiteral("小节号风格"));
    Model& m = model();
    check2_->setChecked(m.BarNumbersShown == 1);
    // The box is the inverse of the model's flag: ticked means BarNumberNoBox is 0. The click
    // handler below has to keep the same inversion.
    check1_->setChecked(m.BarNumberNoBox != 1);
    // Adding the first item to an empty combo box selects it. Clearing the selection lets the
    // placeholder show until the user picks an interval.
    combo1_->setCurrentIndex(-1);
    // These handlers write to the model at once, and there is no OK or Cancel to wait for. They
    // listen to clicked and activated, which only the user's actions raise, so setting the
    // controls above stores nothing.
    connect(check2_, &QCheckBox::clicked, this, [this] { model().BarNumbersShown = check2_->isChecked() ? 1 : 0; });
    connect(check1_, &QCheckBox::clicked, this, [this] { model().BarNumberNoBox = check1_->isChecked() ? 0 : 1; });
    // The item's index is the stored value, so the order of the list is part of the data: 0 shows
    // all numbers, 1 to 6 skip that many, 7 shows them at line starts.
    connect(combo1_, &QComboBox::activated, this, [](int i) { model().BarNumberInterval = static_cast<int16_t>(i); });
    centreOnScreen(this);
}

// ---------------------------------------------------------------------------
// Part labels

PartLabelsDialog::PartLabelsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("音色标记"));
    // The right column stands a little further right than in the old layout,
    // so its captions do not cover the boxes on the left.
    fixedDialog(this, "設置音色標記", 7035, 4425);
    constexpr int tops[8] = {465, 825, 1155, 1515, 1875, 2235, 2565, 2925};
    Model& m = model();
    // Limited to 16 because the count is used as an index bound for the boxes when they are filled
    // and read back.
    const int voices = std::clamp(m.Settings.whole(S::VoiceCount), 0, 16);
    for (int i = 0; i < 16; ++i) {
        // Eight voices to a column: i = 10 gives column 1, row 2, so its box stands at left 3645,
        // top 1155.
        const int column = i / 8, row = i % 8;
        QLabel* l = makeLabel(this, u("声部") + QString::number(i + 1), tw(column ? 2955 : 120, tops[row] + 30, 690, 300));
        l->setObjectName(QStringLiteral("Label1_%1").arg(i));
        auto* b = new QLineEdit(this);
        b->setGeometry(tw(column ? 3645 : 825, tops[row], 2025, 345));
        b->setObjectName(QStringLiteral("Text1_%1").arg(i));
        l->setEnabled(i < voices);
        b->setEnabled(i < voices);
        // The user's typing reaches the label at once; the boxes being filled here do not.
        connect(b, &QLineEdit::textEdited, this, [i](const QString& t) { model().VoiceLabels[i] = scoreText(t); });
        labels_[static_cast<size_t>(i)] = l;
        boxes_[static_cast<size_t>(i)] = b;
    }
    ok_ = named(button(this, "确定", tw(2910, 3480, 1215, 495)), "Command1");
    applyTextTable(this, QStringLiteral("音色标记"));
    for (int i = 0; i < voices; ++i) boxes_[static_cast<size_t>(i)]->setText(m.VoiceLabels[i]);
    // Writes the boxes of the voices in use once more, including those never typed in. Labels of
    // voices beyond the count are left as they are.
    connect(ok_, &QPushButton::clicked, this, [this, voices] {
        for (int i = 0; i < voices; ++i) model().VoiceLabels[i] = scoreText(boxes_[static_cast<size_t>(i)]->text());
        accept();
    });
    centreOnScreen(this);
}

// ---------------------------------------------------------------------------
// Start page number

int& 指定页码号() {
    // Lives as long as the program, so the number can still be read after the dialog is gone. It
    // is returned by reference, and the dialog writes through it.
    static int n = 0;
    return n;
}

// Text after the leading number is ignored and an exponent is not read: "12abc" gives 12, "1 2"
// gives 12, "1e3" gives 1. The digit test is limited to ASCII because isDigit() also accepts the
// digits of other scripts.
int pageNumberOfText(const QString& text) {
    // Basic's Val: the leading number, blanks skipped, then rounded halves to even.
    const QString t = QString(text).remove(QLatin1Char(' ')).remove(QLatin1Char('\t'));
    // Counts the characters that belong to the number: an optional sign, digits, then a point with
    // its own digits.
    qsizetype end = 0;
    if (end < t.size() && (t[end] == QLatin1Char('-') || t[end] == QLatin1Char('+'))) ++end;
    while (end < t.size() && t[end].isDigit() && t[end].unicode() < 128) ++end;
    if (end < t.size() && t[end] == QLatin1Char('.')) {
        ++end;
        while (end < t.size() && t[end].isDigit() && t[end].unicode() < 128) ++end;
    }
    bool ok = false;
    const double v = t.left(end).toDouble(&ok);
    // Empty text, a lone sign or a lone point does not convert and counts as 0.
    if (!ok || !std::isfinite(v)) return 0;
    // Clamped before the conversion, so a long row of digits ends at the limit of a 32-bit
    // integer.
    return toInt32(std::clamp(v, -2147483648.0, 2147483647.0));
}

StartPageDialog::StartPageDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("指定页码"));
    fixedDialog(this, "打印前設置", 6030, 1215);
    auto* l = named(makeLabel(this, u("指定打印页码（默认为0）如要将多曲打印为一连续页码可用此选项"), tw(120, 120, 4500, 600)), "Label1");
    l->setWordWrap(true);
    text1_ = new QLineEdit(u("0"), this);
    text1_->setGeometry(tw(120, 780, 1500, 345));
    ok_ = named(button(this, "确定", tw(4680, 120, 1215, 375)), "OKButton");
    cancel_ = named(button(this, "取消", tw(4680, 600, 1215, 375)), "CancelButton");
    // Makes Enter in the number box act as OK.
    ok_->setDefault(true);
    applyTextTable(this, QStringLiteral("指定页码"));
    // Follows the typing, so the number is up to date before OK is pressed.
    connect(text1_, &QLineEdit::textChanged, this, [](const QString& t) { 指定页码号() = pageNumberOfText(t); });
    connect(ok_, &QPushButton::clicked, this, [this] {
        // Needed when the box was not touched: textChanged has then not fired, and the number of
        // an earlier use would remain instead of the 0 shown.
        指定页码号() = pageNumberOfText(text1_->text());
        accept();
    });
    connect(cancel_, &QPushButton::clicked, this, [this] {
        // Cancel also discards what the typing has already stored.
        指定页码号() = 0;
        reject();
    });
    centreOnScreen(this);
}

// ---------------------------------------------------------------------------
// Line settings

LineSettingsDialog::LineSettingsDialog(int commandIndex, QWidget* parent) : QDialog(parent), commandIndex_(commandIndex) {
    setObjectName(QStringLiteral("行设置Dialog"));
    // Taller than the old layout: the vertical captions need the room with our fonts.
    fixedDialog(this, "行屬性設置", 3855, 2205);
    verticalLabel(this, "Label2", "行属性", tw(60, 390, 300, 1400));
    // The two radio buttons share the dialog as parent, which makes them exclusive without a
    // button group.
    option1_[0] = new QRadioButton(u("正常行"), this);
    option1_[0]->setObjectName(QStringLiteral("Option1_0"));
    option1_[0]->setGeometry(tw(510, 420, 1000, 270));
    option1_[1] = new QRadioButton(u("隐藏行"), this);
    option1_[1]->setObjectName(QStringLiteral("Option1_1"));
    option1_[1]->setGeometry(tw(510, 690, 1000, 270));
    check4_ = new QCheckBox(u("强制单行连谱特性"), this);
    check4_->setGeometry(tw(1530, 60, 2300, 300));
    check4_->setObjectName(QStringLiteral("Check4"));
    const char* captions[3] = {"乐器分组一", "乐器分组二", "钢琴类连谱"};
    const char* names[3] = {"Label18_0", "Label20_0", "Label16_0"};
    const char* marks[3] = {"[", "", "{"};
    for (int k = 0; k < 3; ++k) {
        const int left = 1530 + k * 540;
        makeLabel(this, u(marks[k]), tw(left, 450, 300, 400))->setAlignment(Qt::AlignCenter);
        verticalLabel(this, names[k], captions[k], tw(left + 240, 390, 240, 1290));
        auto* b = new QCheckBox(this);
        b->setGeometry(tw(left, 1725, 300, 300));
        const int kind = k + 1;
        // Kinds run from 1 to 3 and the array from 0, so the box of a kind is at kind - 1. Kind 0
        // means no group.
        connect(b, &QCheckBox::clicked, this, [this, kind] { groupClicked(kind); });
        groups_[static_cast<size_t>(k)] = b;
    }
    verticalLabel(this, "Label1_0", "调整行距", tw(3255, 390, 240, 1050));
    vscroll1_ = new QScrollBar(Qt::Vertical, this);
    vscroll1_->setGeometry(tw(3555, 390, 240, 1290));
    vscroll1_->setRange(-600, 600);
    vscroll1_->setSingleStep(15);
    vscroll1_->setPageStep(15);
    label3_ = makeLabel(this, QString(), tw(3255, 1740, 600, 300));
    applyTextTable(this, QStringLiteral("行设置Dialog"));

    Model& m = model();
    const int line = toInt32(m.Settings[S::FirstVisibleRow] + commandIndex_);
    // A line outside the table shows the defaults of a fresh record, and store() then writes
    // nothing for it.
    const LineRecord r = m.LineSettings.inRange(line) ? m.LineSettings[line] : LineRecord{};
    // Taken over unchecked: a value other than 0 or 1 leaves both radio buttons empty and is
    // written back unless the user picks one.
    kindChoice_ = r.HideLine;
    // Held to the scroll bar's range, so the kept value, the bar and the label agree.
    spacingChoice_ = std::clamp(r.ExtraSpacing, -600, 600);
    forceChoice_ = r.GroupOverride == 1 ? 1 : 0;
    groupChoice_ = r.LineStaffGroup >= 1 && r.LineStaffGroup <= 3 ? r.LineStaffGroup : 0;
    if (r.HideLine == 0 || r.HideLine == 1) option1_[static_cast<size_t>(r.HideLine)]->setChecked(true);
    vscroll1_->setValue(spacingChoice_);
    // Set by hand because the scroll bar's valueChanged is connected only further down, after the
    // controls are filled.
    label3_->setText(QString::number(spacingChoice_));
    check4_->setChecked(forceChoice_ == 1);
    for (int k = 1; k <= 3; ++k) groups_[static_cast<size_t>(k - 1)]->setChecked(groupChoice_ == k);

    for (int i = 0; i < 2; ++i)
        connect(option1_[static_cast<size_t>(i)], &QRadioButton::clicked, this, [this, i] { kindChoice_ = i; });
    connect(vscroll1_, &QScrollBar::valueChanged, this, [this](int v) {
        spacingChoice_ = v;
        label3_->setText(QString::number(v));
    });
    connect(check4_, &QCheckBox::clicked, this, [this] { forceChoice_ = check4_->isChecked() ? 1 : 0; });
    centreOnScreen(this);
}

// Check boxes are not exclusive by themselves, so ticking one clears the other two. Unticking the
// ticked one leaves the line without a group, which radio buttons would not allow. setChecked()
// does not raise clicked, so this does not call itself.
void LineSettingsDialog::groupClicked(int kind) {
    QCheckBox* box = groups_[static_cast<size_t>(kind - 1)];
    if (box->isChecked()) {
        for (int k = 1; k <= 3; ++k)
            if (k != kind) groups_[static_cast<size_t>(k - 1)]->setChecked(false);
        groupChoice_ = kind;
    } else {
        groupChoice_ = 0;
    }
}

// Writes the choices to the line's record on any way of closing; the dialog has no button that
// discards them. The line is worked out again here, so FirstVisibleRow must not change while the
// dialog is open.
void LineSettingsDialog::store() {
    if (stored_) return;
    stored_ = true;
    Model& m = model();
    const int line = toInt32(m.Settings[S::FirstVisibleRow] + commandIndex_);
    if (m.LineSettings.inRange(line)) {
        LineRecord& r = m.LineSettings[line];
        r.HideLine = kindChoice_;
        r.ExtraSpacing = spacingChoice_;
        r.GroupOverride = forceChoice_;
        r.LineStaffGroup = groupChoice_;
        // Marks the line as differing from the defaults: an extra spacing of -30 alone gives 1,
        // and all four choices at 0 give 0.
        r.OwnSettings = kindChoice_ != 0 || spacingChoice_ != 0 || groupChoice_ != 0 || forceChoice_ != 0 ? 1 : 0;
    }
    // With the choices cleared, a second pass would overwrite the record with zeros. The stored_
    // check above prevents that when closeEvent and done() both run.
    kindChoice_ = spacingChoice_ = groupChoice_ = forceChoice_ = 0;
    // Follows the write, so that the line heights are reset with the new record in place.
    ResetLineHeights();
}

void LineSettingsDialog::done(int r) {
    store();
    QDialog::done(r);
}

void LineSettingsDialog::closeEvent(QCloseEvent* e) {
    store();
    QDialog::closeEvent(e);
}

}  // namespace lumi
