/*
 * Lays out titles, the file's values and four lists in a grid, and hands each picked item's text
 * to form_, which writes it at once into the shared import options. form_ has to be loaded before
 * the labels and the start-beat list are filled from it. Because picks are stored as they are
 * made, the button only closes the window, and closing it another way undoes nothing.
 */
#include "optionsdialog.h"

#include <QComboBox>

#include "texts/interfacetexts.h"
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace lumi {

namespace {

QComboBox* makeList(QWidget* parent, const QStringList& items) {
    auto* c = new QComboBox(parent);
    // The list boxes take typed text too, but only a picked item counts.
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->addItems(items);
    // Adding items to an empty combo box selects the first one, so the selection is cleared
    // afterwards. The edit text comes last, as clearing the selection empties it too.
    c->setCurrentIndex(-1);
    c->setEditText(QStringLiteral("缺省"));
    c->setMinimumWidth(80);
    return c;
}

}  // namespace

MidiOptionsDialog::MidiOptionsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("选择midi特性"));
    setWindowTitle(QStringLiteral("选择MIDI特性"));
    setModal(true);
    form_.load();

    auto* grid = new QGridLayout(this);
    auto title = [&](const char* name, const char* text, int column) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setObjectName(QString::fromLatin1(name));
        grid->addWidget(l, 0, column, Qt::AlignHCenter);
    };
    auto value = [&](const char* name, const QString& text, int column) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        grid->addWidget(l, 1, column, Qt::AlignHCenter);
        return l;
    };
    title("Label3", "选择速度", 0);
    title("Label2", "选择节拍", 1);
    title("Label1", "选择调性", 2);
    title("Label8", "起始拍", 3);
    label4_ = value("Label4", form_.tempoLabel(), 0);
    label6_ = value("Label6", form_.metreLabel(), 1);
    label5_ = value("Label5", form_.keyLabel(), 2);
    value("Label7", QString(), 3);

    combo3_ = makeList(this, MidiOptionsForm::tempoItems());
    combo2_ = makeList(this, MidiOptionsForm::metreItems());
    combo1_ = makeList(this, MidiOptionsForm::keyItems());
    // Unlike the other three, these items depend on the metre held by form_, so they can change
    // while the window is open.
    combo4_ = makeList(this, form_.startBeatItems());
    combo3_->setObjectName(QStringLiteral("Combo3"));
    combo2_->setObjectName(QStringLiteral("Combo2"));
    combo1_->setObjectName(QStringLiteral("Combo1"));
    combo4_->setObjectName(QStringLiteral("Combo4"));
    grid->addWidget(combo3_, 2, 0);
    grid->addWidget(combo2_, 2, 1);
    grid->addWidget(combo1_, 2, 2);
    grid->addWidget(combo4_, 2, 3);

    auto* start = new QPushButton(QStringLiteral("开始读取"), this);
    start->setObjectName(QStringLiteral("Command1"));
    applyTextTable(this, QStringLiteral("选择midi特性"));
    start->setDefault(true);
    grid->addWidget(start, 3, 0, 1, 4, Qt::AlignHCenter);

    connect(combo3_, &QComboBox::activated, this, [this](int i) { form_.pickTempo(combo3_->itemText(i)); });
    // pickMetre rebuilds the start-beat items, so it must run before the list is refilled: picking
    // 3/4 leaves 1, 2 and 3. The refill stores no start beat, since activated fires on a user's
    // choice and not on changes made by code.
    connect(combo2_, &QComboBox::activated, this, [this](int i) {
        form_.pickMetre(combo2_->itemText(i));
        fillStartList();
    });
    connect(combo1_, &QComboBox::activated, this, [this](int i) { form_.pickKey(combo1_->itemText(i)); });
    connect(combo4_, &QComboBox::activated, this, [this](int i) { form_.pickStartBeat(combo4_->itemText(i)); });
    connect(start, &QPushButton::clicked, this, &QDialog::accept);

    setFixedSize(sizeHint());
    // Subtracting the dialog's own centre turns the screen's centre into a top-left corner, which
    // needs the final size set just before.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void MidiOptionsDialog::fillStartList() {
    combo4_->clear();
    combo4_->addItems(form_.startBeatItems());
    combo4_->setCurrentIndex(-1);
    combo4_->setEditText(QStringLiteral("缺省"));
}

void QtMidiImportWindows::showOptions() {
    // Each call builds a new dialog, so the lists start again at 缺省 even after earlier picks.
    MidiOptionsDialog dialog(parent_);
    dialog.exec();
}

}  // namespace lumi
