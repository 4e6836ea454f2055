/*
 * Runs the page setup dialog and the print preview window, with the preview, print and EPS
 * commands around them. The dialog holds no settings itself: its controls call the form behind
 * seZiWindow(), and the form's changed callback runs show_ to copy the state back into the
 * controls. The preview keeps one page in image_, fits it to the window, and saves or prints that
 * same picture, while PrintCommand hands a chosen printer to printPages. The main window, the open
 * setup and the preview are held by QPointer, so a destroyed window reads as absent.
 */
#include "layout_windows.h"
#include "texts/interfacetexts.h"

#include "printing.h"
#include "small_dialogs.h"

#include "drawing/drawing.h"
#include "model/geometry.h"
#include "model/model.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "platform/surface.h"
#include "platform/vbnum.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>
#include <memory>

namespace lumi {

namespace {
// Twips become pixels at 15 to 1, and the integer division drops the rest: 700 twips give 46
// pixels, not 46.67.
constexpr int px(int twips) { return twips / 15; }
QRect tw(int left, int top, int width, int height) { return {px(left), px(top), px(width), px(height)}; }
QString u(const char* s) { return QString::fromUtf8(s); }

// Held weakly: the pointer turns null by itself when the window is destroyed, so users of it test
// it first.
QPointer<QWidget>& mainWindow() {
    static QPointer<QWidget> w;
    return w;
}
QPointer<SeZiWindowDialog>& openPageSetup() {
    static QPointer<SeZiWindowDialog> w;
    return w;
}
// The preview deletes itself after closing, and the QPointer then turns null, which is how
// printShow() knows to build a new one.
QPointer<PrintShowWindow>& previewStore() {
    static QPointer<PrintShowWindow> w;
    return w;
}
std::optional<bool>& printersOverride() {
    static std::optional<bool> v;
    return v;
}

// A value set through setPrintersInstalledForTesting wins over the system's printer list.
bool printersInstalled() {
    if (printersOverride()) return *printersOverride();
    return !QPrinterInfo::availablePrinters().isEmpty();
}

// The score's folder and name, for the file names the commands propose.
QString scoreFolder() {
    // A score without a name, or one whose folder no longer exists, gets the home directory
    // instead.
    const QString f = model().ScoreFileName;
    if (!f.isEmpty()) {
        const QFileInfo fi(f);
        if (fi.absoluteDir().exists()) return fi.absolutePath();
    }
    return QDir::homePath();
}
QString scoreBaseName() {
    const QString f = model().ScoreFileName;
    // completeBaseName drops the last suffix alone, so "a.b.txt" proposes "a.b".
    return f.isEmpty() ? u("新曲") : QFileInfo(f).completeBaseName();
}

// A save dialog that asks before replacing a file; no value: cancelled.
std::optional<QString> askTarget(const QString& title, const QString& filter, const QString& proposal) {
    const auto path = dialogs().saveFile(title, filter, proposal);
    // A cancelled dialog and an empty path are treated alike.
    if (!path || path->isEmpty()) return std::nullopt;
    // A pipe or a device is never replaced: no question whose Yes could not be kept.
    if (QFileInfo::exists(*path) && !QFileInfo(*path).isFile()) {
        prompts().ok(cannotWriteMessage(*path, QLatin1String(kNotRegularFileError)), title, PromptIcon::Critical);
        return std::nullopt;
    }
    if (QFileInfo::exists(*path)) {
        const PromptAnswer a = prompts().ask(*path + u(" 已經存在，要替換它嗎？"), title, PromptButtons::YesNo,
                                             PromptIcon::Question, 1);
        if (a != PromptAnswer::Yes) return std::nullopt;
    }
    return path;
}

// A printer that prints into a file prints into a fresh temporary file
// beside it instead, which replaces the file only when the pages are out:
// the printer itself would open a pipe and wait on it, or write through
// whatever the name is.  False, after a box naming the cause, when the file
// cannot be written.
bool printIntoTemporary(QPrinter& printer, PendingFile& file, const QString& title) {
    const QString target = printer.outputFileName();
    // No output file name means the pages go to a real printer; file is then not begun and
    // finishPrintFile has nothing to do.
    if (target.isEmpty()) return true;
    QString why;
    if (!file.begin(target, &why)) {
        prompts().ok(cannotWriteMessage(target, why), title, PromptIcon::Critical);
        return false;
    }
    // The printer gets the temporary name after begin() has succeeded, since the temporary path
    // comes from there. The real name is lost from the printer at this point, which is why
    // choosePrinter copies it to target beforehand.
    printer.setOutputFileName(file.temporaryPath());
    return true;
}

// After a print run: the printed file in its place.
void finishPrintFile(PendingFile& file, const QString& target, const QString& title) {
    // Nothing is pending when the run went straight to a printer.
    if (!file.pending()) return;
    QString why;
    if (!file.commit(&why)) prompts().ok(cannotWriteMessage(target, why), title, PromptIcon::Critical);
}

// The printer the user chooses: the print dialog, or a PDF file when no
// printer is installed.  Null: cancelled.  A file printed into goes through file.
std::unique_ptr<QPrinter> choosePrinter(const QString& title, PendingFile& file, QString* target) {
    // High resolution, the current paper and a full page with zero margins are set before the
    // dialog opens, so that drawing coordinates count from the paper's corner and not from a
    // printable area.
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPageSize(currentPaper().pageSize);
    printer->setFullPage(true);
    printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    printer->setDocName(scoreBaseName());
    if (printersInstalled()) {
        // Cancelling here returns before target or file has been touched.
        if (!dialogs().printSetup(*printer, title)) return nullptr;
        *target = printer->outputFileName();
        if (!printIntoTemporary(*printer, file, title)) return nullptr;
        return printer;
    }
    const auto path = askTarget(title + u("（未安裝打印機，輸出PDF文件）"), u("PDF 文件|*.pdf"),
                                QDir(scoreFolder()).filePath(scoreBaseName() + u(".pdf")));
    if (!path) return nullptr;
    // Without a printer the file name comes from askTarget, which has already asked about
    // replacing an existing file. From here on the PDF takes the same path through a temporary
    // file as a printer that prints into a file.
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(*path);
    *target = *path;
    if (!printIntoTemporary(*printer, file, title)) return nullptr;
    return printer;
}

void repaintMain() { services().Drawwn(0); }
}  // namespace

void setLayoutMainWindow(QWidget* w) { mainWindow() = w; }
void setPrintersInstalledForTesting(std::optional<bool> installed) { printersOverride() = installed; }

// ---------------------------------------------------------------------------
// Page setup window

SeZiWindowDialog::SeZiWindowDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SeZiWindow"));
    setWindowTitle(u("頁面設置"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(px(10215), px(3240));
    // The first access creates the form and loads it from Settings, so the controls below can be
    // filled from it.
    PageSetupForm& form = seZiWindow();

    const char* captions[12] = {"顯示歌詞", "顯示行數", "自動顯示音色", "不顯示小節序號", "顯示節拍", "打印頁碼",
                                "顯示曲名", "顯示詞曲作者", "顯示速度", "顯示調性", "過濾空小節線", "不自動顯示節拍變化"};
    for (int i = 0; i < 12; ++i) {
        auto* b = new QCheckBox(u(captions[i]), this);
        b->setObjectName(QStringLiteral("Check1_%1").arg(i));
        // Two columns of six boxes. Box 7 falls in column 1, row 1: left 120 + 1650 = 1770 and top
        // 90 + 270 = 360 twips, or pixel (118, 24).
        b->setGeometry(tw(120 + (i / 6) * 1650, 90 + (i % 6) * 270, i / 6 ? 2100 : 1650, 270));
        // clicked is sent for the user's action and not for setChecked, so filling the boxes from
        // the form does not come back here as a change.
        connect(b, &QCheckBox::clicked, this, [i](bool on) { seZiWindow().setCheck(i, on); });
        checks_[static_cast<size_t>(i)] = b;
    }
    const char* papers[2] = {"按A4幅面排版", "按16K幅面排版"};
    for (int k = 0; k < 2; ++k) {
        auto* o = new QRadioButton(u(papers[k]), this);
        o->setObjectName(QStringLiteral("Option1_%1").arg(k));
        // The paper and the lines-per-page buttons share one parent, and Qt would make all five a
        // single exclusive group. With that off, the form keeps one choice per group and show_
        // sets the marks.
        o->setAutoExclusive(false);
        o->setGeometry(tw(120, 1800 + k * 270, 1800, 270));
        connect(o, &QRadioButton::clicked, this, [k] {
            PageSetupForm& f = seZiWindow();
            // selectOption1 ignores the option that is already chosen, so a click on it calls the
            // handler directly. That applies the option again and lets the mark, which the click
            // has just removed, be set back from the form.
            if (f.option1() == k) f.Option1_Click(k); else f.selectOption1(k);
        });
        option1_[static_cast<size_t>(k)] = o;
    }
    const char* lines[3] = {"每頁八行", "每頁十二行", "每頁十六行"};
    for (int k = 0; k < 3; ++k) {
        auto* o = new QRadioButton(u(lines[k]), this);
        o->setObjectName(QStringLiteral("Option2_%1").arg(k));
        o->setAutoExclusive(false);
        o->setGeometry(tw(1920, 1800 + k * 270, 1700, 270));
        connect(o, &QRadioButton::clicked, this, [k] {
            PageSetupForm& f = seZiWindow();
            // The same rule as for the paper: the chosen option is applied again, another one is
            // selected.
            if (f.option2() == k) f.Option2_Click(k); else f.selectOption2(k);
        });
        option2_[static_cast<size_t>(k)] = o;
    }
    lyricFont_ = new QPushButton(u("簡譜歌詞字體"), this);
    lyricFont_->setObjectName(QStringLiteral("Command10_1"));
    lyricFont_->setGeometry(tw(120, 2700, 1650, 400));
    digitFont_ = new QPushButton(u("簡譜音符字型"), this);
    digitFont_->setObjectName(QStringLiteral("Command10_2"));
    digitFont_->setGeometry(tw(1920, 2700, 1650, 400));
    connect(lyricFont_, &QPushButton::clicked, this, [] { seZiWindow().Command10_Click(1); });
    connect(digitFont_, &QPushButton::clicked, this, [] { seZiWindow().Command10_Click(2); });

    // The bars in groups, each under its caption.
    struct Group {
        const char* name;
        const char* caption;
        PageBar v, h;  // Count: none
        int left, top;
    };
    const Group groups[] = {
        {"Label2", "整体纵横移动", PageBar::VScroll1, PageBar::HScroll2, 3870, 60},
        {"Label4", "曲名纵横移动", PageBar::VScroll2, PageBar::HScroll3, 5490, 60},
        {"Label6", "歌词纵横调整", PageBar::VScroll3, PageBar::HScroll4, 7110, 60},
        {"Label1", "行距调整", PageBar::VScroll4, PageBar::Count, 8760, 60},
        {"Label16", "歌词间距调整(可调节音符横向间距）", PageBar::VScroll6, PageBar::HScroll5, 3870, 1620},
        {"Label18", "增时线间距", PageBar::Count, PageBar::HScroll6, 5490, 1620},
        {"Label19", "首行缩进", PageBar::Count, PageBar::HScroll7, 7110, 1620},
    };
    for (const Group& g : groups) {
        auto* caption = new QLabel(u(g.caption), this);
        caption->setObjectName(QString::fromLatin1(g.name));
        caption->setWordWrap(true);
        // Two lines of the long caption need the room down to the bar.
        caption->setGeometry(tw(g.left, g.top, 1560, 480));
        // Builds one bar and its value label from the bar's spec. A vertical bar stands at the
        // left of the group with the number beside it; a horizontal bar lies at the bottom with
        // the number above it. PageBar::Count adds nothing.
        auto addBar = [&](PageBar b) {
            if (b == PageBar::Count) return;
            const PageBarSpec& spec = pageBarSpec(b);
            auto* bar = new QScrollBar(spec.vertical ? Qt::Vertical : Qt::Horizontal, this);
            bar->setObjectName(QString::fromLatin1(spec.name));
            bar->setRange(spec.min, spec.max);
            bar->setSingleStep(spec.smallStep);
            bar->setPageStep(spec.largeStep);
            auto* value = new QLabel(this);
            if (spec.vertical) {
                bar->setGeometry(tw(g.left, g.top + 480, 240, 900));
                value->setGeometry(tw(g.left + 300, g.top + 480, 600, 270));
            } else {
                bar->setGeometry(tw(g.left + 300, g.top + 1140, 1260, 240));
                value->setGeometry(tw(g.left + 300, g.top + 840, 600, 270));
            }
            // Connected after the range is set, so building the bar sends nothing to the form.
            // Unlike clicked, valueChanged also fires on setValue, so show_ has to block it.
            connect(bar, &QScrollBar::valueChanged, this, [b](int v) { seZiWindow().setBar(b, v); });
            bars_[static_cast<size_t>(b)] = bar;
            barLabels_[static_cast<size_t>(b)] = value;
        };
        addBar(g.v);
        addBar(g.h);
    }
    refresh_ = new QPushButton(u("刷 新"), this);
    refresh_->setObjectName(QStringLiteral("Command1"));
    refresh_->setGeometry(tw(8760, 1860, 1380, 495));
    print_ = new QPushButton(u("打 印"), this);
    print_->setObjectName(QStringLiteral("Command2"));
    print_->setGeometry(tw(8760, 2520, 1380, 495));
    connect(refresh_, &QPushButton::clicked, this, [] { seZiWindow().Command1_Click(); });
    connect(print_, &QPushButton::clicked, this, [] { seZiWindow().Command2_Click(); });
    // Controls of the layout that nothing uses: they stay hidden.
    for (const char* name : {"Command10_0", "Command11", "Command12"}) (new QPushButton(this))->setObjectName(QString::fromLatin1(name));
    (new QCheckBox(this))->setObjectName(QStringLiteral("Check13"));
    (new QLabel(this))->setObjectName(QStringLiteral("Label14"));
    for (const char* name : {"Command10_0", "Command11", "Command12", "Check13", "Label14"})
        findChild<QWidget*>(QString::fromLatin1(name))->hide();
    applyTextTable(this, QStringLiteral("SeZiWindow"));

    // The callback captures this dialog, so it must be cleared before the dialog is gone; the
    // destructor does that if the form still exists.
    form.changed = [this] { show_(); };
    show_();
    // Centred across the screen, its top edge at the top.
    if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center().x() - width() / 2, screen->availableGeometry().top());
    openPageSetup() = this;
}

SeZiWindowDialog::~SeZiWindowDialog() {
    // The existence test matters: seZiWindow() would otherwise create and load a new form just to
    // clear its callback.
    if (seZiWindowExists()) seZiWindow().changed = nullptr;
}

// Copies the whole form state into the controls, the enabled state of the options included.
// showing_ turns away a nested call, which could come from a control changed on the way.
void SeZiWindowDialog::show_() {
    if (showing_) return;
    showing_ = true;
    const PageSetupForm& f = seZiWindow();
    for (int i = 0; i < 12; ++i) {
        const QSignalBlocker block(checks_[static_cast<size_t>(i)]);
        checks_[static_cast<size_t>(i)]->setChecked(f.check(i));
    }
    for (int k = 0; k < 2; ++k) {
        QRadioButton* o = option1_[static_cast<size_t>(k)];
        o->setChecked(f.option1() == k);
        o->setEnabled(f.option1Enabled(k));
    }
    for (int k = 0; k < 3; ++k) {
        QRadioButton* o = option2_[static_cast<size_t>(k)];
        o->setChecked(f.option2() == k);
        o->setEnabled(f.option2Enabled(k));
    }
    for (size_t b = 0; b < bars_.size(); ++b) {
        if (!bars_[b]) continue;
        // Without the blocker, setValue would send the position back to the form through setBar
        // while the form is being read.
        const QSignalBlocker block(bars_[b]);
        bars_[b]->setValue(f.bar(static_cast<PageBar>(b)));
        // The label takes the number from the form and not from the bar, so it shows the value
        // that is stored.
        barLabels_[b]->setText(QString::number(f.bar(static_cast<PageBar>(b))));
    }
    showing_ = false;
}

// Accepting, rejecting and the title bar's close button all arrive here, so the form is unloaded
// whichever way the dialog ends.
void SeZiWindowDialog::done(int r) {
    QDialog::done(r);
    // Closing destroys the window: the next access loads it again from Settings.
    unloadSeZiWindow();
}

void showPageSetup(QWidget* parent) {
    SeZiWindowDialog d(parent);
    // exec() returns after done() has unloaded the form; the dialog itself lives on the stack and
    // is destroyed right after.
    d.exec();
}

void closePageSetup() {
    // An open dialog is rejected so that its own done() unloads the form. The form can also exist
    // with no dialog, as after pageSetupTakeOver, and is then unloaded directly.
    if (SeZiWindowDialog* d = openPageSetup()) {
        d->reject();
        return;
    }
    unloadSeZiWindow();
}

// ---------------------------------------------------------------------------
// Print preview window

PrintShowWindow::PrintShowWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("printshow"));
    setWindowTitle(u("打印預覽與設置"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    // A new preview starts at the first page; PreviewPage counts from 0.
    model().Settings[PS::PreviewPage] = 0;
    QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 1024);
    // The window is 804 pixels wide and at least 574 high. On a screen with 1040 usable pixels it
    // becomes 1000 high.
    resize(px(12060), std::max(px(8610), avail.height() - 40));
    move(avail.center().x() - width() / 2, avail.top());

    // The page is seen through a view between the buttons and the bars, which
    // clips it: no part of it is painted under a scroll bar or past the window.
    view_ = new QWidget(this);
    view_->setObjectName(QStringLiteral("pic1View"));
    // Under its siblings in the stacking order, so the buttons and bars stay in front where they
    // meet.
    view_->lower();
    pic1_ = new QLabel(view_);
    pic1_->setObjectName(QStringLiteral("pic1"));
    pic1_->setAutoFillBackground(true);
    QPalette pal = pic1_->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pic1_->setPalette(pal);
    const struct {
        int number;
        const char* caption;
    } row[] = {{1, "返回"}, {5, "打印"}, {9, "上頁"}, {8, "下頁"}, {3, "設置"}, {2, "輸出圖片"}, {4, "萬能打印"}};
    int left = 120;
    for (const auto& b : row) {
        auto* button = new QPushButton(u(b.caption), this);
        button->setObjectName(QStringLiteral("Command%1").arg(b.number));
        button->setGeometry(tw(left, 0, 1095, 360));
        // In a QDialog a push button is autoDefault unless told otherwise, and Enter would press
        // one of them.
        button->setAutoDefault(false);
        // Buttons are stored under their design number and not their place in the row. Slots 0, 6
        // and 7 stay null, and button() returns null for them.
        buttons_[static_cast<size_t>(b.number)] = button;
        left += 1215;
    }
    applyTextTable(this, QStringLiteral("printshow"));
    connect(buttons_[1], &QPushButton::clicked, this, [this] { close(); });
    connect(buttons_[5], &QPushButton::clicked, this, [] { PrintCommand(); });
    connect(buttons_[9], &QPushButton::clicked, this, [this] { Command9_Click(); });
    connect(buttons_[8], &QPushButton::clicked, this, [this] { Command8_Click(); });
    connect(buttons_[3], &QPushButton::clicked, this, [this] { showPageSetup(this); });
    connect(buttons_[2], &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(buttons_[4], &QPushButton::clicked, this, [this] { Command4_Click(); });

    hscroll1_ = new QScrollBar(Qt::Horizontal, this);
    vscroll1_ = new QScrollBar(Qt::Vertical, this);
    connect(hscroll1_, &QScrollBar::valueChanged, this, [this] { scrollPicture(); });
    connect(vscroll1_, &QScrollBar::valueChanged, this, [this] { scrollPicture(); });
    // The paper size and scale have to be known before the first picture is shown, because
    // showPicture scales to the size that placeView gave pic1_.
    fitPaper();
    renderPage();
}

namespace {
constexpr int kBar = 16;          // thickness of the scroll bars, pixels
constexpr int kViewTop = 360;     // the view starts under the row of buttons, twips
constexpr int kPageGap = 140;     // white of the window around the page, twips
constexpr double kLeastScale = 0.5;  // below this the page scrolls sideways instead
}  // namespace

// Lays out bars and view, picks the scale, then sets the scroll ranges from the shown size; each
// step uses the result of the one before. For a window of 804 by 1000 pixels the view is 788 by
// 936 and the gap 9, so 770 pixels are left for the page and a 794-pixel width gives a scale of
// about 0.97.
void PrintShowWindow::placeView() {
    hscroll1_->setGeometry(0, height() - px(600), std::max(0, width() - px(80) - kBar), kBar);
    vscroll1_->setGeometry(width() - kBar, px(kViewTop), kBar, std::max(0, height() - px(700)));
    view_->setGeometry(0, px(kViewTop), std::max(0, width() - kBar), std::max(0, hscroll1_->y() - px(kViewTop)));
    // The whole page width at the largest scale up to 1 that fits the view.
    const int room = view_->width() - 2 * px(kPageGap);
    scale_ = std::clamp(static_cast<double>(room) / paperPixels_.width(), kLeastScale, 1.0);
    const QSize shown(static_cast<int>(paperPixels_.width() * scale_), static_cast<int>(paperPixels_.height() * scale_));
    pic1_->resize(shown);
    // The bars count twips of the shown page, as the design's bars count twips of the picture.
    const int wide = (shown.width() + 2 * px(kPageGap) - view_->width()) * 15;
    // What sticks out of the view, both gaps included. A page 1089 pixels high in a view of 936
    // gives (1089 + 18 - 936) * 15 = 2565 twips.
    const int tall = (shown.height() + 2 * px(kPageGap) - view_->height()) * 15;
    hscroll1_->setMaximum(std::max(0, wide));
    vscroll1_->setMaximum(std::max(0, tall));
    hscroll1_->setPageStep(std::max(1, view_->width() * 15));
    vscroll1_->setPageStep(std::max(1, view_->height() * 15));
    // About a thirtieth of the shown page per arrow click: a width of 770 pixels gives (11550 -
    // 80) / 30, about 382 twips.
    hscroll1_->setSingleStep(toInt32((shown.width() * 15 - 80) / 30.0));
    vscroll1_->setSingleStep(toInt32((shown.height() * 15 - 970) / 30.0));
    hscroll1_->setEnabled(hscroll1_->maximum() > 0);
    // Called directly because the bars report a change of value, not a new range, and the page has
    // to be placed again even when no value moved.
    scrollPicture();
}

void PrintShowWindow::scrollPicture() {
    // Centred while it fits; otherwise its left edge follows the bar.
    const int spare = view_->width() - pic1_->width();
    const int left = spare >= 2 * px(kPageGap) ? spare / 2 : px(kPageGap) - px(hscroll1_->value());
    // At the bar's end the lower gap shows: with 2565 twips the top is 9 - 171 = -162, and a page
    // of 1089 pixels ends at 927 in a view 936 high.
    pic1_->move(left, px(kPageGap) - px(vscroll1_->value()));
}

void PrintShowWindow::showPicture() {
    // There is nothing to show until renderPage has made a picture.
    if (image_.isNull()) return;
    if (scale_ >= 1.0) {
        pic1_->setPixmap(QPixmap::fromImage(image_));
        return;
    }
    // A smaller page is the page picture scaled down smoothly: the drawing
    // itself only ever enlarges.
    const double dpr = image_.devicePixelRatio();
    // The target is counted in device pixels: a label of 770 by 1089 on a screen with ratio 2
    // needs 1540 by 2178. Setting the ratio on the result makes it fill the label exactly instead
    // of appearing twice as large.
    QImage shown = image_.scaled(pic1_->size() * dpr, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    shown.setDevicePixelRatio(dpr);
    pic1_->setPixmap(QPixmap::fromImage(shown));
}

void PrintShowWindow::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // A resize can arrive before the constructor has made the view and the bars.
    if (!view_ || !hscroll1_) return;
    const double before = scale_;
    placeView();
    // The smooth scaling is repeated when the scale differs; otherwise moving the label in
    // placeView is enough.
    if (scale_ != before) showPicture();
}

QPushButton* PrintShowWindow::button(int design) const {
    return design >= 0 && design < static_cast<int>(buttons_.size()) ? buttons_[static_cast<size_t>(design)] : nullptr;
}

void PrintShowWindow::fitPaper() {
    const int paperSize = model().Settings.whole(S::PaperSize);
    // 0 is A4 and 1 is 16K; another value leaves the page and the scroll position as they are.
    if (paperSize != 0 && paperSize != 1) return;
    const Paper paper = paperOf(paperSize);
    paperPixels_ = QSize(px(paper.widthTwips), px(paper.heightTwips));
    {
        // Both bars return to the top left without signals, since placeView moves the page once
        // the new size is in effect.
        const QSignalBlocker h(hscroll1_), v(vscroll1_);
        hscroll1_->setValue(0);
        vscroll1_->setValue(0);
    }
    placeView();
}

void PrintShowWindow::renderPage() {
    const int page = model().Settings.whole(PS::PreviewPage);
    const double dpr = devicePixelRatioF();
    // The page index counts from 0, and the number printed on the page is the first page number
    // plus that index. The picture is drawn at the screen's pixel ratio and stays unscaled in
    // image_ for saving and printing.
    image_ = renderPagePicture(page, firstPageNumber(指定页码号()) + page, dpr);
    // The picture follows the paper it was drawn for.
    const QSize drawn = (QSizeF(image_.size()) / dpr).toSize();
    if (drawn != paperPixels_) {
        paperPixels_ = drawn;
        placeView();
    }
    showPicture();
}

void PrintShowWindow::Command8_Click() {
    SettingsArray& s = model().Settings;
    s[PS::PreviewPage] += 1;
    // The step is taken back past the last page: with 3 pages, index 2 becomes 3 and returns to 2.
    // The page is drawn again either way.
    if (s[PS::PreviewPage] > pageCount() - 1) s[PS::PreviewPage] -= 1;
    PrintPreviewCommand();
}

void PrintShowWindow::Command9_Click() {
    SettingsArray& s = model().Settings;
    // On the first page there is no step back and no redraw.
    if (s[PS::PreviewPage] < 1) return;
    s[PS::PreviewPage] -= 1;
    PrintPreviewCommand();
}

// Saves image_, the full-size picture of the page last rendered, and not the scaled one on the
// screen. The proposed name carries the page index, so the first page ends in 0.
void PrintShowWindow::Command2_Click() {
    const int page = model().Settings.whole(PS::PreviewPage);
    const QString proposal = QDir(scoreFolder()).filePath(u("作曲图片") + QString::number(page) + u(".bmp"));
    const auto path = askTarget(u("輸出圖片"), u("BMP 圖片|*.bmp"), proposal);
    if (!path) return;
    QString why;
    if (!writeFileAtomicWith(*path, [this](QIODevice& d) { return image_.save(&d, "BMP"); }, &why))
        prompts().ok(cannotWriteMessage(*path, why), u("輸出圖片"), PromptIcon::Critical);
}

void PrintShowWindow::Command4_Click() {
    // Declared before the printer and so destroyed after it: the printer has let go of the
    // temporary file by the time PendingFile goes.
    PendingFile file;
    QString target;
    auto printer = choosePrinter(u("萬能打印"), file, &target);
    if (!printer) return;
    PrinterSurface out(printer.get());
    if (!out.painter().isActive()) {
        prompts().ok(u("打印機無法開始打印"), u("萬能打印"), PromptIcon::Critical);
        return;
    }
    // The picture at its own size: 15 twips to a pixel of the page picture.
    const double scale = 15.0 / out.twipsPerPixelX() / image_.devicePixelRatio();
    out.painter().drawImage(QRectF(0, 0, image_.width() * scale, image_.height() * scale), image_);
    // The output must be finished before finishPrintFile moves it into place, or the file would be
    // incomplete.
    out.finish();
    finishPrintFile(file, target, u("萬能打印"));
}

void PrintShowWindow::closed() {
    // One closing can reach this twice: QDialog's closeEvent rejects the dialog, which runs
    // done(), and closeEvent then calls it again.
    if (closedOnce_) return;
    closedOnce_ = true;
    if (QWidget* w = mainWindow()) w->show();
    repaintMain();
    // Deletion waits for the event loop because the window's own closing handler is still running.
    deleteLater();
}

void PrintShowWindow::closeEvent(QCloseEvent* e) {
    QDialog::closeEvent(e);
    closed();
}

void PrintShowWindow::done(int r) {
    QDialog::done(r);
    closed();
}

PrintShowWindow& printShow() {
    auto& w = previewStore();
    if (!w) w = new PrintShowWindow(mainWindow());
    return *w;
}
bool printShowExists() { return !previewStore().isNull(); }
void unloadPrintShow() {
    if (PrintShowWindow* w = previewStore()) {
        // The store is emptied first, so printShowExists() is already false during the
        // destruction. Deleting this way does not go through closed(), so the main window is not
        // shown by it.
        previewStore() = nullptr;
        delete w;
    }
}

// ---------------------------------------------------------------------------
// Commands

void 调整PIC合乎纸张大小() { printShow().fitPaper(); }

// Draws the current page before the main window is hidden and the preview comes up. It serves the
// first opening as well as the page buttons, since printShow() returns the existing window.
void PrintPreviewCommand() {
    PrintShowWindow& w = printShow();
    w.renderPage();
    if (QWidget* main = mainWindow(); main && main != &w) main->hide();
    w.show();
    w.raise();
    w.activateWindow();
    // The page setup's refresh runs this while the setup is open: it stays in front.
    if (SeZiWindowDialog* setup = openPageSetup()) {
        setup->raise();
        setup->activateWindow();
    }
}

void PrintCommand() {
    // printShowExists() is asked first because printShow() would create a preview just to find a
    // parent.
    QWidget* parent = printShowExists() && printShow().isVisible() ? static_cast<QWidget*>(&printShow()) : mainWindow().data();
    {
        StartPageDialog d(parent);
        d.exec();
    }
    // Read after the dialog has closed, so that a start page entered there counts. The dialog's
    // result is not looked at: however it ends, the choice of printer follows.
    const int start = 指定页码号();
    PendingFile file;
    QString target;
    auto printer = choosePrinter(u("精密打印"), file, &target);
    if (!printer) return;
    const PrintReport r = printPages(*printer, start);
    // After a failed run the temporary file is not committed, so the target keeps its old content.
    if (!r.ok) prompts().ok(r.error, u("精密打印"), PromptIcon::Critical);
    else finishPrintFile(file, target, u("精密打印"));
    repaintMain();
}

void OutputEpsCommand() {
    // The stored page may lie past the end of a score that has become shorter: index 4 with 3
    // pages becomes 2. The clamp needs pageCount() to be at least 1.
    const int page = std::clamp(model().Settings.whole(PS::PreviewPage), 0, pageCount() - 1);
    const QString proposal = QDir(scoreFolder()).filePath(scoreBaseName() + QString::number(page) + u(".eps"));
    const auto path = askTarget(u("輸出EPS"), u("EPS 文件|*.eps"), proposal);
    if (!path) return;
    const PrintReport r = writeEps(*path, page, 指定页码号());
    if (!r.ok) prompts().ok(r.error, u("輸出EPS"), PromptIcon::Critical);
    repaintMain();
}

}  // namespace lumi
