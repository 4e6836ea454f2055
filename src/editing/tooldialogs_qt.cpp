#include "tooldialogs_qt.h"

#include <QDialog>
#include <QEvent>
#include <QFontDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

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
    // The grace notes themselves are entered in the full grace-note window;
    // until it exists the marker stays as the tool wrote it.
    QDialog dialog(parent_);
    dialog.setWindowTitle(QStringLiteral("添加倚音"));
    dialog.resize(320, 160);
    dialog.exec();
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

}  // namespace lumi
