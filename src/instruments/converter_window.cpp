/*
 * Lets the user set up a live conversion: small functions step counters kept in Settings, and the
 * window displays the results and starts the run. A click on a counter panel changes the setting
 * first and then redraws the texts from Settings, so the window keeps no copy of the values. One
 * instance exists at a time, created and loaded on demand. Picking a join point hides it,
 * reloadConverterSettings brings it back, and closing clears the pick flag, shows the keyboard
 * window and deletes it.
 */
#include "converter_window.h"
#include "texts/interfacetexts.h"

#include "keyboard_window.h"
#include "editing/edithost.h"
#include "editing/toolcommands.h"
#include "midiin/converter.h"
#include "model/model.h"
#include "platform/clock.h"
#include "platform/prompts.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

namespace lumi {

namespace {

constexpr int kTw = 15;
QString u(const char* s) { return QString::fromUtf8(s); }
float& S_(int i) { return model().Settings[i]; }
// Settings are floats, so a code is rounded to the nearest integer before use; infinities and NaN
// count as 0.
int whole(int i) {
    const float v = model().Settings[i];
    return std::isfinite(v) ? static_cast<int>(std::nearbyint(v)) : 0;
}
// Indexed by the voice count code, so a code has to be checked or wrapped to 0..4 first.
constexpr int kCounts[5] = {1, 2, 4, 8, 16};

ConverterWindowHooks& hooks() {
    static ConverterWindowHooks h;
    return h;
}
// The QPointer turns null by itself if the window is destroyed in some way other than closeEvent.
QPointer<Form4>& windowStore() {
    static QPointer<Form4> w;
    return w;
}

// A 3-D panel that reports clicks (a double click counts as one more click).
class PanelButton : public QLabel {
public:
    PanelButton(QWidget* parent, std::function<void()> click) : QLabel(parent), click_(std::move(click)) {
        setFrameStyle(QFrame::Panel | QFrame::Raised);
        setLineWidth(2);
        setAlignment(Qt::AlignCenter);
    }

protected:
    // The release that ends a double click is no click of its own.
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Qt reports two quick clicks as press, release, double click, release. The first release
        // counts one, the double click counts the second, and the last release is swallowed, so a
        // panel advances two steps.
        if (e->button() != Qt::LeftButton) return;
        if (afterDouble_) {
            afterDouble_ = false;
            return;
        }
        // Dragging off the panel before letting go cancels the click.
        if (rect().contains(e->position().toPoint()) && click_) click_();
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        afterDouble_ = true;
        if (click_) click_();
    }

private:
    std::function<void()> click_;
    bool afterDouble_ = false;
};

}  // namespace

void setConverterWindowHooks(ConverterWindowHooks h) { hooks() = std::move(h); }

QString voiceCountText() {
    const int code = whole(C::VoiceCountCode);
    // The empty text tells showValues to leave the panel's present caption alone.
    if (code < 0 || code > 4) return {};
    return u("声部数目 ") + QString::number(kCounts[code]);
}

// Voices are stored from 0 but shown from 1: a stored 3 reads as 4.
QString voiceText() { return u("第几声部 ") + QString::number(whole(C::Voice) + 1); }

QString spacingText() {
    // Written as the old number format wrote a positive value: a blank for the sign.
    return u("转换空隔") + QLatin1Char(' ') + QString::number(whole(C::Spacing));
}

void Form4_LoadValues() {
    const int code = whole(C::VoiceCountCode);
    // An unknown code leaves the stored count as it was.
    if (code >= 0 && code <= 4) S_(C::VoiceCount) = static_cast<float>(kCounts[code]);
}

void SSPanel5_Click() {
    // Adding 5 before the last remainder keeps a negative code in range: 4 wraps to 0, and a stray
    // -2 becomes (-2 + 5 + 1) % 5 = 4.
    const int code = (whole(C::VoiceCountCode) % 5 + 5 + 1) % 5;
    S_(C::VoiceCountCode) = static_cast<float>(code);
    S_(C::VoiceCount) = static_cast<float>(kCounts[code]);
    // The old voice could lie beyond the new count, as voice 12 would when 16 wraps to 1.
    S_(C::Voice) = 0;
}

void SSPanel2_Click() {
    // The remainders below divide by the count, so zero or less is first raised to 1.
    if (whole(C::VoiceCount) <= 0) S_(C::VoiceCount) = 1;
    // With four voices, 3 goes on to 0. The second remainder repairs a negative voice: -6 gives
    // -5, then -1, then 3.
    S_(C::Voice) = static_cast<float>(((whole(C::Voice) + 1) % whole(C::VoiceCount) + whole(C::VoiceCount)) %
                                      whole(C::VoiceCount));
}

void SSPanel8_Click() {
    // The remainder is taken before adding 1, which gives the range 1..8: 3 becomes 4, 8 becomes
    // 1, and an unset 0 becomes 1.
    S_(C::Spacing) = static_cast<float>(((whole(C::Spacing) % 8) + 8) % 8 + 1);
}

bool Form4_BackgroundClick() {
    const double now = static_cast<double>(systemClock().ms());
    bool opened = false;
    if (now - S_(C::LastClickTime) < 300) {
        S_(C::ClickCount) = S_(C::ClickCount) + 1;
        // The first click of a run sets the count to 0 and the next four raise it to 4, so the
        // fifth click passes this test.
        if (S_(C::ClickCount) > 3) {
            prompts().ok(u("您好！多謝使用 Lumiscore，祝您轉換愉快。"), u("簡譜轉換設置"), PromptIcon::Information);
            S_(C::ClickCount) = 0;
            opened = true;
        }
    } else {
        S_(C::ClickCount) = 0;
    }
    S_(C::LastClickTime) = static_cast<float>(now);
    return opened;
}

// ---------------------------------------------------------------------------
// The window

Form4::Form4(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form4"));
    // A small fixed dialog without minimise and maximise buttons or a taskbar entry.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    menuBar_ = new QMenuBar(this);
    layout->setMenuBar(menuBar_);
    QAction* key = menuBar_->addAction(u("選擇調性"));
    key->setObjectName(QStringLiteral("qca12"));
    connect(key, &QAction::triggered, this, [this] { qca12_Click(); });
    auto* client = new QWidget(this);
    // 195 by 320 pixels. The layout takes the dialog's size from this fixed area plus the menu
    // bar, while the controls inside are placed by hand.
    client->setFixedSize(2925 / kTw, 4800 / kTw);
    layout->addWidget(client);

    struct P {
        const char* name;
        int x, y;
        std::function<void()> click;
    };
    // The three counters redraw after their step. The fourth hides the window instead and needs no
    // redraw.
    const P panels[] = {
        {"SSPanel5", 705, 1170, [this] { SSPanel5_Click(); showValues(); }},
        {"SSPanel2", 705, 1770, [this] { SSPanel2_Click(); showValues(); }},
        {"SSPanel8", 705, 2370, [this] { SSPanel8_Click(); showValues(); }},
        {"SSPanel7", 720, 2970, [this] { SSPanel7_Click(); }},
    };
    for (const P& p : panels) {
        auto* l = new PanelButton(client, p.click);
        l->setObjectName(QString::fromLatin1(p.name));
        l->setGeometry(p.x / kTw, p.y / kTw - 40, 1455 / kTw, 345 / kTw);
        // The object name is the key by which showValues finds its panels; it uses the result
        // without a null check, so the names here and there have to match.
        panels_.insert(l->objectName(), l);
    }
    command1_ = new QPushButton(u("開 始 轉 換"), client);
    command1_->setObjectName(QStringLiteral("Command1"));
    command1_->setGeometry(495 / kTw, 3795 / kTw - 40, 1950 / kTw, 420 / kTw);
    connect(command1_, &QPushButton::clicked, this, [this] { Command1_Click(); });
    // The symbol buttons lie beyond the window's right edge, as designed.
    const std::pair<const char*, int> symbols[] = {
        {"Command7", 50}, {"Command2", 203}, {"Command6", 51}, {"Command5", 200}, {"Command4", 201}};
    const int xs[] = {3060, 3510, 3960, 4410, 4860};
    for (int i = 0; i < 5; ++i) {
        auto* b = new QPushButton(client);
        b->setObjectName(QString::fromLatin1(symbols[i].first));
        b->setGeometry(xs[i] / kTw, 825 / kTw, 315 / kTw, 315 / kTw);
        // Copied so that each button keeps its own code after the loop has ended.
        const int code = symbols[i].second;
        connect(b, &QPushButton::clicked, this, [code] { S_(C::ClefChoice) = static_cast<float>(code); });
    }
}

Form4::~Form4() = default;

void Form4::SetConversionTexts() { applyTextTable(this, QStringLiteral("Form4")); }

void Form4::showValues() {
    const QString vc = voiceCountText();
    // An unknown voice count code keeps the caption that came from the text table or an earlier
    // value.
    if (!vc.isEmpty()) panel(QStringLiteral("SSPanel5"))->setText(vc);
    panel(QStringLiteral("SSPanel2"))->setText(voiceText());
    panel(QStringLiteral("SSPanel8"))->setText(spacingText());
}

void Form4::load() {
    // Texts come first because they can change the size the layout asks for; the size is then
    // fixed, and the centring below relies on it. The counters are written last, over the captions
    // of the text table.
    SetConversionTexts();
    adjustSize();
    setFixedSize(sizeHint());
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    Form4_LoadValues();
    showValues();
}

void Form4::SSPanel7_Click() {
    S_(C::ClefChoice) = 0;
    // Hidden, not closed: a close would delete the window and reset the pick flag set next.
    hide();
    S_(C::PickJoinPoint) = 1;
    S_(S::CursorPatchInvalid) = 1;
    falsebuttons();
    toolWindow().setStatusText(1, u("系统信息：") + u("请选取要连接的点"));
    S_(S::PlayState) = 0;
    if (hooks().setMainVisible) hooks().setMainVisible(true);
    if (hooks().setMainTimer) hooks().setMainTimer(true);
    // Lets the window changes above take effect before the score is drawn.
    QCoreApplication::processEvents();
    services().Drawwn(0);
    QCoreApplication::processEvents();
}

void Form4::qca12_Click() {
    // Set before the dialog opens, so it is in force while the key is being chosen.
    S_(C::KeyTarget) = 1;
    const int key = toolDialogs().chooseKey();
    // An answer outside 0..13 leaves the key unchanged.
    if (key >= 0 && key <= 13) S_(C::ScoreKey) = static_cast<float>(key);
}

void Form4::Command1_Click() {
    // Runs while the settings of this window still stand; the close that follows clears
    // PickJoinPoint.
    wxpzhn();
    close();
}

void Form4::closeEvent(QCloseEvent* e) {
    S_(C::PickJoinPoint) = 0;
    e->accept();
    if (FormDZQ* k = keyboardWindow()) {
        // A keyboard window placed above the screen is brought down to the top edge: y = -300
        // becomes 0, while y = 200 stays.
        k->move(k->x(), std::max(0, k->y()));
        k->show();
    }
    // Deletion comes later, so the pointer has to be cleared now; otherwise a
    // showConverterSettings call in between would bring back a window about to vanish.
    if (windowStore() == this) windowStore() = nullptr;
    // Command1_Click and the event handler are still running on this object, so it cannot be
    // deleted on the spot.
    deleteLater();
}

void Form4::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    // Counts like PanelButton: the release after a double click is dropped, so two quick clicks
    // add two to the run and not three.
    if (afterDouble_) {
        afterDouble_ = false;
        return;
    }
    Form4_BackgroundClick();
}

void Form4::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    afterDouble_ = true;
    Form4_BackgroundClick();
}

Form4* converterSettingsWindow() { return windowStore().data(); }

void showConverterSettings() {
    // Loading happens only on creation; a window hidden by SSPanel7_Click comes back here with its
    // texts and place untouched.
    if (!windowStore()) {
        windowStore() = new Form4(nullptr);
        windowStore()->load();
    }
    windowStore()->show();
    windowStore()->raise();
}

void reloadConverterSettings() {
    // Makes sure the window exists before load() is called through the stored pointer.
    showConverterSettings();
    windowStore()->load();
    QCoreApplication::processEvents();
}

}  // namespace lumi
