#include "tooldialogs_qt.h"

#include "restructure/graceentry.h"

#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFontDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

namespace lumi {

namespace {

constexpr int kTwipsPerPixel = 15;
int px(int twips) { return twips / kTwipsPerPixel; }

// Runs the picker's activation whenever its window becomes the active one.
class ActivationFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::WindowActivate) 设置跳转().Form_Activate();
        return QObject::eventFilter(o, e);
    }
};

}  // namespace

QtToolDialogs::QtToolDialogs(QWidget* parent) : parent_(parent) {}
QtToolDialogs::~QtToolDialogs() {
    if (jumpPicker_) delete jumpPicker_.data();
}

void QtToolDialogs::showTextEntry(int leftTwips, int topTwips) {
    TextEntryForm& f = form10();
    QDialog dialog(parent_);
    dialog.setWindowTitle(QStringLiteral("請輸入文本"));
    dialog.resize(360, 220);
    auto* text = new QPlainTextEdit(&dialog);
    text->setGeometry(8, 8, 344, 160);
    text->setPlainText(f.Text1);
    auto* ok = new QPushButton(QStringLiteral("確  定"), &dialog);
    ok->setGeometry(60, 180, 100, 28);
    auto* font = new QPushButton(QStringLiteral("字體設置"), &dialog);
    font->setGeometry(200, 180, 100, 28);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(font, &QPushButton::clicked, &dialog, [&dialog, &f] {
        QFont start(f.FontName.isEmpty() ? dialog.font().family() : f.FontName);
        if (f.FontSize > 0) start.setPointSizeF(f.FontSize);
        start.setBold(f.FontBold);
        start.setItalic(f.FontItalic);
        bool chosen = false;
        const QFont picked = QFontDialog::getFont(&chosen, start, &dialog);
        if (!chosen) return;
        f.FontName = picked.family();
        f.FontSize = picked.pointSizeF();
        f.FontBold = picked.bold();
        f.FontItalic = picked.italic();
    });
    dialog.move(px(leftTwips), px(topTwips));
    if (dialog.exec() == QDialog::Accepted) {
        // OK only hides the window: its text and font stay for the next use.
        f.Text1 = text->toPlainText();
    } else {
        // Closed through the title bar: the window is unloaded.
        f.unload();
    }
}

void QtToolDialogs::showGraceNotes() {
    GraceEntryForm& f = form9();
    QDialog dialog(parent_, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                                Qt::WindowCloseButtonHint);
    dialog.setWindowTitle(QStringLiteral("添加倚音"));
    dialog.setFixedSize(px(5880), px(4440));
    // Small choice buttons and the wide command buttons; the three at 6990
    // and beyond lie outside the window, as they always have.
    auto button = [&dialog](const QString& caption, int left, int top, bool wide, auto&& click) {
        auto* b = new QPushButton(caption, &dialog);
        // The clear buttons need room for two characters; "確 定" and "取 消" stand 1200 apart.
        const int width = !wide ? (caption.size() == 2 ? 615 : 375) : left == 1770 || left == 2970 ? 1095 : 1215;
        b->setGeometry(px(left), px(top), px(width), px(wide ? 495 : 375));
        b->setAutoDefault(false);
        QObject::connect(b, &QPushButton::clicked, &dialog, click);
        return b;
    };
    const struct {
        int index;
        const char* caption;
        int left, top;
    } octaves[] = {{0, ".", 1020, 120}, {1, ":", 1380, 120}, {3, ".", 3150, 120},
                   {4, ":", 3510, 120}, {2, "", 6990, 1860}, {5, ": .", 7080, 900}};
    for (const auto& o : octaves) {
        const int index = o.index;
        button(QString::fromUtf8(o.caption), o.left, o.top, false, [&f, index] { f.Command8_Click(index); });
    }
    button(QStringLiteral("清除"), 4140, 120, false, [&f] { f.Command10_Click(); });
    const char* digits[8] = {"1", "2", "3", "4", "5", "6", "7", "0"};
    for (int i = 0; i < 8; ++i)
        button(QString::fromLatin1(digits[i]), 1020 + 360 * i, 600, false, [&f, i] { f.Command7_Click(i); });
    button(QStringLiteral("清除"), 4140, 600, false, [&f] { f.Command12_Click(); });
    button(QStringLiteral("-"), 1020, 1080, false, [&f] { f.Command9_Click(0); });
    button(QStringLiteral("="), 1380, 1080, false, [&f] { f.Command9_Click(1); });
    button(QStringLiteral("= -"), 7050, 2610, false, [&f] { f.Command9_Click(2); });
    button(QStringLiteral("清除"), 4140, 1080, false, [&f] { f.Command11_Click(); });
    button(QStringLiteral("輸入第一音"), 180, 1680, true, [&f] { f.Command1_Click(); });
    button(QStringLiteral("輸入第二音"), 1560, 1680, true, [&f] { f.Command2_Click(); });
    button(QStringLiteral("输入第三音"), 2970, 1680, true, [&f] { f.Command16_Click(); });
    button(QStringLiteral("输入第四音"), 4380, 1680, true, [&f] { f.Command18_Click(); });
    button(QStringLiteral("清除一二音"), 180, 2280, true, [&f] { f.Command3_Click(); });
    button(QStringLiteral("清除第二音"), 1560, 2280, true, [&f] { f.Command4_Click(); });
    button(QStringLiteral("清除第三音"), 2970, 2280, true, [&f] { f.Command15_Click(); });
    button(QStringLiteral("清除第四音"), 4380, 2280, true, [&f] { f.Command17_Click(); });
    button(QStringLiteral("前倚音"), 1350, 2970, true, [&f] { f.Command13_Click(); });
    button(QStringLiteral("後倚音"), 3090, 2940, true, [&f] { f.Command14_Click(); });
    button(QStringLiteral("確 定"), 1770, 3780, true, [&f, &dialog] {
        f.Command5_Click();
        dialog.accept();
    });
    button(QStringLiteral("取 消"), 2970, 3780, true, [&f, &dialog] {
        f.Command6_Click();
        dialog.reject();
    });
    if (QWidget* screenOwner = parent_ ? parent_->window() : nullptr) {
        if (QScreen* screen = screenOwner->screen())
            dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    }
    dialog.exec();
    // Every close, the buttons' and the title bar's, checks the group once more.
    f.Form_Unload();
}

void QtToolDialogs::showJumpPicker() {
    if (!jumpPicker_) {
        auto* w = new QDialog(parent_);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setWindowTitle(QStringLiteral("設置跳轉"));
        w->setFixedSize(px(4350), px(3540));
        const int tops[4] = {240, 720, 1200, 1680};
        for (int row = 0; row < 4; ++row) {
            auto* label = new QLabel(QString::number(row + 1), w);
            label->setGeometry(px(240), px(tops[row]), px(375), px(375));
            for (int k = 0; k < 9; ++k) {
                auto* b = new QPushButton(QString::number(k), w);
                b->setGeometry(px(720 + 360 * k), px(tops[row]), px(375), px(375));
                const int index = row * 9 + k;
                QObject::connect(b, &QPushButton::clicked, w, [index] { 设置跳转().Command1_Click(index); });
            }
        }
        auto* ok = new QPushButton(QStringLiteral("確 定"), w);
        ok->setGeometry(px(1680), px(2760), px(975), px(375));
        QObject::connect(ok, &QPushButton::clicked, w, [w] {
            设置跳转().Command2_Click();
            w->close();
        });
        w->installEventFilter(new ActivationFilter(w));
        jumpPicker_ = w;
    }
    jumpPicker_->show();
    jumpPicker_->raise();
    jumpPicker_->activateWindow();
}

int QtToolDialogs::chooseKey() {
    // Key codes 2..13: the key's semitones above C, plus 2.
    static const char* const kKeys[12] = {"1=C", "1=#C", "1=D", "1=bE", "1=E", "1=F",
                                          "1=#F", "1=G", "1=bA", "1=A", "1=bB", "1=B"};
    QDialog dialog(parent_);
    dialog.setWindowTitle(QStringLiteral("選擇調性"));
    dialog.setFixedSize(200, 80);
    auto* keys = new QComboBox(&dialog);
    keys->setObjectName(QStringLiteral("Keys"));
    keys->setGeometry(10, 10, 180, 24);
    for (const char* k : kKeys) keys->addItem(QString::fromLatin1(k));
    auto* ok = new QPushButton(QStringLiteral("確 定"), &dialog);
    ok->setGeometry(60, 44, 80, 26);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.exec();
    // Closing the window keeps the key shown, as the OK button does.
    return keys->currentIndex() + 2;
}

}  // namespace lumi
