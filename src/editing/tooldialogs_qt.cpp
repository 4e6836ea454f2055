/*
 * Builds two tool windows from layouts given in twips and passes each button click to a form
 * object, form9() or 设置跳转(), which holds what has been entered. The grace-note window runs
 * modally: it is built for one showing, destroyed afterwards, and its form's unload step follows
 * each close. The jump picker is modeless and stays a single instance, which a QPointer tracks
 * until closing deletes it. In both builders the children get their object names before the text
 * table is applied.
 */
#include "tooldialogs_qt.h"

#include "restructure/graceentry.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

#include "texts/interfacetexts.h"
#include <QScreen>
#include <memory>

namespace lumi {

namespace {

constexpr int kTwipsPerPixel = 15;
// Integer division drops any remainder: 375 twips give 25 pixels, and the grace-note window's 5880
// by 4440 give 392 by 296.
int px(int twips) { return twips / kTwipsPerPixel; }

// Runs the picker's activation whenever its window becomes the active one.
class ActivationFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
        // The picker's own handling still follows, since the event is passed on to the base class
        // instead of being swallowed here.
        if (e->type() == QEvent::WindowActivate) 设置跳转().Form_Activate();
        return QObject::eventFilter(o, e);
    }
};

}  // namespace

QtToolDialogs::QtToolDialogs(QWidget* parent) : parent_(parent) {}
QtToolDialogs::~QtToolDialogs() {
    // A picker made without a parent has no other owner. The QPointer is already null when a close
    // or the parent's destruction has deleted the window.
    if (jumpPicker_) delete jumpPicker_.data();
}

QDialog* makeGraceNoteWindow(QWidget* parent) {
    // The click lambdas keep a reference to this form, so it has to outlive the window.
    GraceEntryForm& f = form9();
    auto* w = new QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                                Qt::WindowCloseButtonHint);
    w->setObjectName(QStringLiteral("Form9"));
    QDialog& dialog = *w;
    dialog.setWindowTitle(QStringLiteral("添加倚音"));
    dialog.setFixedSize(px(5880), px(4440));
    // Small choice buttons and the wide command buttons; the three at 6990
    // and beyond lie outside the window, as they always have.
    auto button = [w](const QString& name, const QString& caption, int left, int top, bool wide, auto&& click) {
        auto* b = new QPushButton(caption, w);
        b->setObjectName(name);
        // The clear buttons need room for two characters; "確 定" and "取 消" stand 1200 apart.
        const int width = !wide ? (caption.size() == 2 ? 615 : 375) : left == 1770 || left == 2970 ? 1095 : 1215;
        // A wide button's width depends on its left position alone: at 1770 or 2970 it is 73
        // pixels, elsewhere 81. Moving one to or from those places therefore changes its size too.
        // Among the small ones a two-character caption gives 41 pixels and other lengths give 25.
        b->setGeometry(px(left), px(top), px(width), px(wide ? 495 : 375));
        // A push button in a QDialog is auto-default unless told otherwise, and Enter would then
        // click it.
        b->setAutoDefault(false);
        QObject::connect(b, &QPushButton::clicked, w, click);
        return b;
    };
    // The index names the button and is what Command8_Click receives; the order of the rows has no
    // effect on it.
    const struct {
        int index;
        const char* caption;
        int left, top;
    } octaves[] = {{0, ".", 1020, 120}, {1, ":", 1380, 120}, {3, ".", 3150, 120},
                   {4, ":", 3510, 120}, {2, "", 6990, 1860}, {5, ": .", 7080, 900}};
    for (const auto& o : octaves) {
        // Copied out so that the lambda captures a plain number; the table is local and gone by
        // the time a button is clicked.
        const int index = o.index;
        button(QStringLiteral("Command8_%1").arg(index), QString::fromUtf8(o.caption), o.left, o.top, false, [&f, index] { f.Command8_Click(index); });
    }
    button(QStringLiteral("Command10"), QStringLiteral("清除"), 4140, 120, false, [&f] { f.Command10_Click(); });
    const char* digits[8] = {"1", "2", "3", "4", "5", "6", "7", "0"};
    // The handler receives the position, not the digit: the eighth button shows 0 but passes 7,
    // and stands at 1020 + 360 * 7 = 3540 twips.
    for (int i = 0; i < 8; ++i)
        button(QStringLiteral("Command7_%1").arg(i), QString::fromLatin1(digits[i]), 1020 + 360 * i, 600, false, [&f, i] { f.Command7_Click(i); });
    button(QStringLiteral("Command12"), QStringLiteral("清除"), 4140, 600, false, [&f] { f.Command12_Click(); });
    button(QStringLiteral("Command9_0"), QStringLiteral("-"), 1020, 1080, false, [&f] { f.Command9_Click(0); });
    button(QStringLiteral("Command9_1"), QStringLiteral("="), 1380, 1080, false, [&f] { f.Command9_Click(1); });
    button(QStringLiteral("Command9_2"), QStringLiteral("= -"), 7050, 2610, false, [&f] { f.Command9_Click(2); });
    button(QStringLiteral("Command11"), QStringLiteral("清除"), 4140, 1080, false, [&f] { f.Command11_Click(); });
    button(QStringLiteral("Command1"), QStringLiteral("输入第一音"), 180, 1680, true, [&f] { f.Command1_Click(); });
    button(QStringLiteral("Command2"), QStringLiteral("输入第二音"), 1560, 1680, true, [&f] { f.Command2_Click(); });
    button(QStringLiteral("Command16"), QStringLiteral("输入第三音"), 2970, 1680, true, [&f] { f.Command16_Click(); });
    button(QStringLiteral("Command18"), QStringLiteral("输入第四音"), 4380, 1680, true, [&f] { f.Command18_Click(); });
    button(QStringLiteral("Command3"), QStringLiteral("清除一二音"), 180, 2280, true, [&f] { f.Command3_Click(); });
    button(QStringLiteral("Command4"), QStringLiteral("清除第二音"), 1560, 2280, true, [&f] { f.Command4_Click(); });
    button(QStringLiteral("Command15"), QStringLiteral("清除第三音"), 2970, 2280, true, [&f] { f.Command15_Click(); });
    button(QStringLiteral("Command17"), QStringLiteral("清除第四音"), 4380, 2280, true, [&f] { f.Command17_Click(); });
    button(QStringLiteral("Command13"), QStringLiteral("前倚音"), 1350, 2970, true, [&f] { f.Command13_Click(); });
    button(QStringLiteral("Command14"), QStringLiteral("后倚音"), 3090, 2940, true, [&f] { f.Command14_Click(); });
    // The form takes over the entry before accept() ends the modal loop, because showGraceNotes
    // runs Form_Unload as soon as exec() returns.
    button(QStringLiteral("Command5"), QStringLiteral("确 定"), 1770, 3780, true, [&f, w] {
        f.Command5_Click();
        w->accept();
    });
    button(QStringLiteral("Command6"), QStringLiteral("取 消"), 2970, 3780, true, [&f, w] {
        f.Command6_Click();
        w->reject();
    });
    // Comes after the last button, as a child created later would miss the table. The widths above
    // were already chosen from the captions given in code.
    applyTextTable(w, QStringLiteral("Form9"));
    // The window is centred on the screen that holds the parent's window. With a parent whose
    // screen is unknown it is not moved; the primary screen serves only when there is no parent.
    if (QWidget* screenOwner = parent ? parent->window() : nullptr) {
        if (QScreen* screen = screenOwner->screen())
            dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // Subtracting the dialog's own centre gives its top-left corner: a 392 by 296 window has
        // its centre at (195, 147), so a screen centre of (959, 519) puts the corner at (764,
        // 372).
        dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    }
    return w;
}

void QtToolDialogs::showGraceNotes() {
    // The unique_ptr deletes the window on return; without it each showing would leave another
    // hidden child on the parent.
    std::unique_ptr<QDialog> dialog(makeGraceNoteWindow(parent_));
    dialog->exec();
    // Every close, the buttons' and the title bar's, checks the group once more.
    form9().Form_Unload();
}

// Lays out four rows of nine buttons, numbered 0 to 8 in each row. The caller owns the returned
// window when parent is null.
QDialog* makeJumpPicker(QWidget* parent) {
    auto* w = new QDialog(parent);
    w->setObjectName(QStringLiteral("设置跳转"));
    w->setWindowTitle(QStringLiteral("設置跳轉"));
    w->setFixedSize(px(4350), px(3540));
    const int tops[4] = {240, 720, 1200, 1680};
    for (int row = 0; row < 4; ++row) {
        auto* label = new QLabel(QString::number(row + 1), w);
        label->setObjectName(QStringLiteral("Label1_%1").arg(row));
        label->setGeometry(px(240), px(tops[row]), px(375), px(375));
        for (int k = 0; k < 9; ++k) {
            auto* b = new QPushButton(QString::number(k), w);
            b->setObjectName(QStringLiteral("Command1_%1").arg(row * 9 + k));
            b->setGeometry(px(720 + 360 * k), px(tops[row]), px(375), px(375));
            // One number carries row and choice: row 2 with button 4 gives 2 * 9 + 4 = 22, from
            // which 22 / 9 and 22 % 9 give both back.
            const int index = row * 9 + k;
            QObject::connect(b, &QPushButton::clicked, w, [index] { 设置跳转().Command1_Click(index); });
        }
    }
    auto* ok = new QPushButton(QStringLiteral("确 定"), w);
    ok->setObjectName(QStringLiteral("Command2"));
    ok->setGeometry(px(1680), px(2760), px(975), px(375));
    applyTextTable(w, QStringLiteral("设置跳转"));
    // The choice is handed over before close(), which also deletes the window when showJumpPicker
    // made it.
    QObject::connect(ok, &QPushButton::clicked, w, [w] {
        设置跳转().Command2_Click();
        w->close();
    });
    // The filter is a child of the window, so both go together and no event can reach a deleted
    // filter.
    w->installEventFilter(new ActivationFilter(w));
    return w;
}

void QtToolDialogs::showJumpPicker() {
    // Null before the first showing and again after each close, so a new window is built in both
    // cases; an open one is reused.
    if (!jumpPicker_) {
        jumpPicker_ = makeJumpPicker(parent_);
        // Set here and not in makeJumpPicker, so other users of the builder decide for themselves
        // how long their window lives.
        jumpPicker_->setAttribute(Qt::WA_DeleteOnClose);
    }
    jumpPicker_->show();
    jumpPicker_->raise();
    // When the window was not active, this leads to a WindowActivate event and so to
    // Form_Activate.
    jumpPicker_->activateWindow();
}

}  // namespace lumi
