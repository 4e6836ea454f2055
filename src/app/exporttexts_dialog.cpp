/*
 * Lets the user edit three export texts and tells the caller whether they were confirmed. The
 * constructor loads the texts into plain-text boxes and only then connects their change signals.
 * Each edit is checked against the value object, which decides what the box may show. The OK
 * button has that object confirm its texts before the dialog closes as accepted.
 */
#include "exporttexts_dialog.h"

#include "pan_dialog.h"
#include "texts/interfacetexts.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <QTextOption>

namespace lumi {

namespace {

// Design positions are twips; the window's client area is drawn at 15 twips a pixel.
QRect twips(int x, int y, int w, int h) { return QRect(x / 15, y / 15, w / 15, h / 15); }

}  // namespace

ExportTextsDialog::ExportTextsDialog(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    setObjectName(QStringLiteral("Formbanquan"));
    setWindowTitle(QStringLiteral("转换MIDI"));
    setFixedSize(3705 / 15, 5205 / 15);

    // The box member ties each row to its text's index, so the rows need not follow index order.
    // Positions shrink by 15: an edit of 3135 by 465 twips becomes 209 by 31 pixels.
    const struct {
        int box;
        const char* name;
        const char* prompt;
        QRect label, edit;
    } rows[] = {
        {ExportTexts::Title, "Label1_1", "请为您的作品取名", twips(690, 90, 1770, 285), twips(300, 390, 3135, 465)},
        {ExportTexts::Copyright, "Label1_0", "请输入您的版权信息", twips(690, 1050, 1770, 285), twips(300, 1365, 3135, 930)},
        {ExportTexts::Info, "Label1_2", "请输入附加信息", twips(750, 2520, 1770, 285), twips(300, 2835, 3135, 855)},
    };
    const QFont labelFont(QStringLiteral("細明體"), 9);
    for (const auto& r : rows) {
        auto* label = new QLabel(QString::fromUtf8(r.prompt), this);
        label->setObjectName(QString::fromLatin1(r.name));
        label->setFont(labelFont);
        label->setGeometry(r.label);
        auto* edit = new QPlainTextEdit(this);
        edit->setGeometry(r.edit);
        // Chinese text has no blanks to break at.
        edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        edit->setStyleSheet(QStringLiteral("QPlainTextEdit { background: white; color: black; }"));
        boxes_[static_cast<size_t>(r.box)] = edit;
    }

    auto* pan = new QPushButton(QStringLiteral("设置立体声"), this);
    pan->setObjectName(QStringLiteral("Command3"));
    pan->setGeometry(twips(1200, 3960, 1095, 375));
    auto* ok = new QPushButton(QStringLiteral("确 定"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setGeometry(twips(465, 4575, 1095, 400));
    auto* cancel = new QPushButton(QStringLiteral("取 消"), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    cancel->setGeometry(twips(1950, 4560, 1260, 400));
    applyTextTable(this, QStringLiteral("Formbanquan"));

    values_.load();
    updating_ = true;
    for (int i = 0; i < 3; ++i) box(i)->setPlainText(values_.text(i));
    updating_ = false;
    // Connected after the boxes are filled, so the loaded texts do not pass through changed().
    for (int i = 0; i < 3; ++i)
        connect(box(i), &QPlainTextEdit::textChanged, this, [this, i] { changed(i); });

    connect(pan, &QPushButton::clicked, this, [this] { openPanWindow(this); });
    connect(ok, &QPushButton::clicked, this, [this] {
        values_.confirm();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Subtracting the dialog's own centre gives its top-left corner: on an available area of 1920
    // by 1040 at the origin, 959,519 less 123,173 moves it to 836,346.
    if (QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
}

// Judges the whole text of the box after each edit, not the single keystroke. With a limit of 10,
// an input of 11 characters skips change() and brings back the text held before.
void ExportTextsDialog::changed(int index) {
    if (updating_) return;
    QPlainTextEdit* edit = box(index);
    const QString typed = edit->toPlainText();
    // The box takes no more characters than its limit; the byte limit then
    // refuses a whole input that would reach it.
    const QString shown = typed.size() > values_.maxLength(index) ? values_.text(index) : values_.change(index, typed);
    if (shown == typed) return;
    // setPlainText emits textChanged again, and the flag stops that nested call. It also leaves
    // the cursor at the start, hence the move to the end.
    updating_ = true;
    edit->setPlainText(shown);
    edit->moveCursor(QTextCursor::End);
    updating_ = false;
}

bool QtExportWindows::exportTexts() {
    ExportTextsDialog dialog(parent_);
    const bool confirmed = dialog.exec() == QDialog::Accepted;
    // Lets the window vanish before the save dialog comes up.
    QCoreApplication::processEvents();
    return confirmed;
}

}  // namespace lumi
