/*
 * Builds and runs a voice-settings window whose state lives in v_; the widgets only show it. The
 * constructor lays out the controls and connects their signals, then Form_Load writes the texts,
 * loads v_ and fills the controls. A user's change goes from the widget's signal to a setter of
 * v_, and in most handlers fill() then copies the state back to the widgets. The flag filling_ is
 * up during that copy, so signals raised by setting a widget do not count as user input. Closing
 * asks v_ whether the window may go or must only hide.
 */
#include "voicesettings_dialog.h"

#include "model/model.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace lumi {

namespace {

QSlider* verticalSlider(QWidget* parent, int lo, int hi, int page) {
    auto* s = new QSlider(Qt::Vertical, parent);
    s->setRange(lo, hi);  // the highest value at the top
    s->setPageStep(page);
    s->setMinimumHeight(90);
    return s;
}

}  // namespace

// Only creates and connects the controls; captions, list entries, values and position come from
// Form_Load, which must run before the window is of use.
OpenDlg::OpenDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OpenDlg"));
    setModal(false);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    build();
}

// Runs once, from the constructor. Widgets are owned by the dialog through their parent. The
// connected lambdas outlive this method, so they capture indexes by value and must not refer to
// its locals.
void OpenDlg::build() {
    auto* top = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    top->addLayout(body);

    // The part rows: two columns of eight, the right one mirrored.
    auto* rowsBox = new QVBoxLayout;
    headings_[3] = new QLabel(this);
    headings_[3]->setAlignment(Qt::AlignCenter);
    rowsBox->addWidget(headings_[3]);
    auto* rows = new QGridLayout;
    rowsBox->addLayout(rows);
    // Headings 0 to 2 belong to the left half and 3 to 5 to the right, placed at columns 14, 13
    // and 12 to match the mirrored check boxes.
    for (int i = 0; i < 6; ++i) groupHeadings_[static_cast<size_t>(i)] = new QLabel(this);
    // Left: Check2 (Label18(0)), Check1 (Label20(0)), Check3 (Label16(0)); right mirrored.
    rows->addWidget(groupHeadings_[0], 0, 0);
    rows->addWidget(groupHeadings_[1], 0, 1);
    rows->addWidget(groupHeadings_[2], 0, 2);
    rows->addWidget(groupHeadings_[3], 0, 14);
    rows->addWidget(groupHeadings_[4], 0, 13);
    rows->addWidget(groupHeadings_[5], 0, 12);
    for (int p = 0; p < 16; ++p) {
        const size_t i = static_cast<size_t>(p);
        const bool right = p >= 8;
        // Row 0 holds the headings. Part index 10 goes to the right half at row 1 + 2 = 3.
        const int r = 1 + (p % 8);
        // Mirrors the column for the right half: k from 0 to 6 gives columns 0 to 6 on the left
        // and 14 down to 8 on the right, so column 7 stays free between them.
        auto col = [&](int k) { return right ? 14 - k : k; };
        for (int g = 0; g < 3; ++g) {
            auto* c = new QCheckBox(this);
            group_[i][static_cast<size_t>(g)] = c;
            rows->addWidget(c, r, col(g));
            const int group = g + 1;
            // The three boxes of a part act as one choice that may also be empty. The signal
            // toggled fires for setChecked too, hence the test of filling_.
            connect(c, &QCheckBox::toggled, this, [this, p, g, group](bool on) {
                if (filling_) return;
                if (on) {
                    // The other two boxes are found modulo 3: for g = 2 they are 0 and 1. Without
                    // the blockers, clearing them would run this handler again and send v_ extra
                    // setGroup calls. They are cleared by hand because this handler does not call
                    // fill().
                    const QSignalBlocker b0(group_[static_cast<size_t>(p)][static_cast<size_t>((g + 1) % 3)]);
                    const QSignalBlocker b1(group_[static_cast<size_t>(p)][static_cast<size_t>((g + 2) % 3)]);
                    group_[static_cast<size_t>(p)][static_cast<size_t>((g + 1) % 3)]->setChecked(false);
                    group_[static_cast<size_t>(p)][static_cast<size_t>((g + 2) % 3)]->setChecked(false);
                }
                v_.setGroup(p, group, on);
            });
        }
        // The radio buttons share one parent, so Qt keeps them exclusive across both halves.
        option_[i] = new QRadioButton(this);
        rows->addWidget(option_[i], r, col(3));
        // The signal clicked comes from user action and not from setChecked, so no test of
        // filling_ is needed here.
        connect(option_[i], &QRadioButton::clicked, this, [this, p] {
            v_.selectPart(p);
            fill();
        });
        name_[i] = new QLabel(this);
        name_[i]->setMinimumWidth(120);
        name_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        rows->addWidget(name_[i], r, col(4));
        mode_[i] = new QPushButton(this);
        rows->addWidget(mode_[i], r, col(5));
        connect(mode_[i], &QPushButton::clicked, this, [this, p] {
            v_.toggleMode(p);
            fill();
        });
        kind_[i] = new QPushButton(this);
        rows->addWidget(kind_[i], r, col(6));
        connect(kind_[i], &QPushButton::clicked, this, [this, p] {
            v_.toggleKind(p);
            fill();
        });
    }
    body->addLayout(rowsBox);

    // Accents and levels under the rows, lists and score sliders between them.
    auto* lower = new QHBoxLayout;
    top->addLayout(lower);
    // Makes one block of sixteen sliders in two rows of eight, each slider with its value above
    // and its number below. The flag accents picks the setter, and h the heading.
    auto sliderBlock = [&](int h, std::array<QSlider*, 16>& sliders, std::array<QLabel*, 16>& labels, bool accents) {
        auto* box = new QVBoxLayout;
        headings_[static_cast<size_t>(h)] = new QLabel(this);
        headings_[static_cast<size_t>(h)]->setAlignment(Qt::AlignCenter);
        box->addWidget(headings_[static_cast<size_t>(h)]);
        auto* grid = new QGridLayout;
        for (int k = 0; k < 16; ++k) {
            const size_t i = static_cast<size_t>(k);
            // Each row of eight takes three grid rows: k = 10 has base 3, so its value, slider and
            // number sit in rows 3, 4 and 5 of column 2.
            const int base = (k / 8) * 3;
            sliders[i] = verticalSlider(this, 0, 120, 10);
            labels[i] = new QLabel(this);
            grid->addWidget(labels[i], base, k % 8, Qt::AlignHCenter);
            grid->addWidget(sliders[i], base + 1, k % 8, Qt::AlignHCenter);
            grid->addWidget(new QLabel(QString::number(k + 1), this), base + 2, k % 8, Qt::AlignHCenter);
            connect(sliders[i], &QSlider::valueChanged, this, [this, k, accents](int value) {
                if (filling_) return;
                if (accents)
                    v_.setAccent(k, value);
                else
                    v_.setLevel(k, value);
                // Reading the state back makes the slider and its label show what v_ kept, which
                // need not be the value sent.
                fill();
            });
        }
        box->addLayout(grid);
        lower->addLayout(box);
    };
    sliderBlock(0, accent_, accentLabel_, true);

    auto* middle = new QVBoxLayout;
    list1_ = new QListWidget(this);
    list2_ = new QListWidget(this);
    list1_->setObjectName(QStringLiteral("List1"));
    list2_->setObjectName(QStringLiteral("List2"));
    middle->addWidget(list1_);
    middle->addWidget(list2_);
    // Qt reports row -1 when the list has no current row; that must not reach v_ as a choice.
    connect(list1_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (filling_ || row < 0) return;
        v_.chooseInstrument(row);
        fill();
    });
    connect(list2_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (filling_ || row < 0) return;
        v_.chooseDrum(row);
        fill();
    });
    auto* scoreSliders = new QGridLayout;
    // The widget pointers come in by reference because the members are assigned here. The caption
    // index is separate from the column: the slider in column 2 uses caption 4.
    auto addScoreSlider = [&](int column, QSlider*& s, QLabel*& value, int captionIndex, int lo, int hi, int page,
                              void (VoiceSettings::*set)(int)) {
        sliderCaptions_[static_cast<size_t>(captionIndex)] = new QLabel(this);
        s = verticalSlider(this, lo, hi, page);
        value = new QLabel(this);
        scoreSliders->addWidget(sliderCaptions_[static_cast<size_t>(captionIndex)], 0, column, Qt::AlignHCenter);
        scoreSliders->addWidget(s, 1, column, Qt::AlignHCenter);
        scoreSliders->addWidget(value, 2, column, Qt::AlignHCenter);
        connect(s, &QSlider::valueChanged, this, [this, set](int v) {
            if (filling_) return;
            (v_.*set)(v);
            fill();
        });
    };
    addScoreSlider(0, tempo_, tempoLabel_, 0, 20, 600, 30, &VoiceSettings::setTempo);        // Label1
    addScoreSlider(1, octave_, octaveLabel_, 2, -3, 3, 1, &VoiceSettings::setOctave);        // Label3
    addScoreSlider(2, beats_, beatsLabel_, 4, 1, 16, 1, &VoiceSettings::setBeatsPerBar);     // Label5
    addScoreSlider(3, unit_, unitLabel_, 3, 1, 16, 1, &VoiceSettings::setBeatUnit);          // Label4
    // The tool window's setPlaybackMetre finds these two sliders by object name and skips one it
    // cannot find, so a renamed slider would silently stop following the metre keys.
    beats_->setObjectName(QStringLiteral("VScroll6"));
    unit_->setObjectName(QStringLiteral("VScroll2"));
    // Never shown, but it must exist because Form_Load sets the text of all five captions.
    sliderCaptions_[1] = new QLabel(this);  // Label2, the hidden volume slider's caption
    sliderCaptions_[1]->hide();
    middle->addLayout(scoreSliders);
    lower->addLayout(middle);
    sliderBlock(1, level_, levelLabel_, false);

    // Change points and the buttons.
    auto* points = new QHBoxLayout;
    top->addLayout(points);
    headings_[2] = new QLabel(this);
    points->addWidget(headings_[2]);
    hscroll1_ = new QSlider(Qt::Horizontal, this);
    hscroll1_->setObjectName(QStringLiteral("HScroll1"));
    points->addWidget(hscroll1_, 1);
    // Serves as a readout: it stays disabled, and fill() writes the slider position on it.
    command4_ = new QPushButton(this);
    command4_->setEnabled(false);
    points->addWidget(command4_);
    connect(hscroll1_, &QSlider::valueChanged, this, [this](int k) {
        if (filling_) return;
        v_.setSlider(k);
        fill();
    });
    for (auto& b : commands_) b = new QPushButton(this);
    // Command6(0), Command7, Command3, Command5, Command2, Command1.
    for (size_t i : {4u, 5u, 2u, 3u, 1u, 0u}) points->addWidget(commands_[i]);
    connect(commands_[4], &QPushButton::clicked, this, [this] { v_.previous(); fill(); });
    connect(commands_[5], &QPushButton::clicked, this, [this] { v_.next(); fill(); });
    connect(commands_[2], &QPushButton::clicked, this, [this] { v_.apply(); });
    connect(commands_[3], &QPushButton::clicked, this, [this] { v_.clear(); fill(); });
    connect(commands_[1], &QPushButton::clicked, this, [this] { v_.silence(); });
    // Goes through closeEvent, so this button and the title bar's close button end the same way.
    connect(commands_[0], &QPushButton::clicked, this, [this] { close(); });
    check4_ = new QCheckBox(this);
    top->addWidget(check4_);
    connect(check4_, &QCheckBox::toggled, this, [this](bool on) {
        if (!filling_) v_.setGroupBarsNotJoined(on);
    });
}

// Can be run again on the same dialog. The order matters: v_ must be loaded before its slider
// range is read and before fill() shows its values.
void OpenDlg::Form_Load() {
    const VoiceSettingsTexts t = SetVoiceSettingsTexts();
    setWindowTitle(t.caption);
    check4_->setText(t.check4);
    commands_[5]->setText(t.command7);
    commands_[4]->setText(t.command6);
    commands_[3]->setText(t.command5);
    commands_[2]->setText(t.command3);
    commands_[1]->setText(t.command2);
    commands_[0]->setText(t.command1);
    for (size_t i = 0; i < 4; ++i) headings_[i]->setText(t.headings[i]);
    for (size_t i = 0; i < 16; ++i) option_[i]->setText(t.partOptions[i]);
    groupHeadings_[0]->setText(t.label18[0]);
    groupHeadings_[1]->setText(t.label20[0]);
    groupHeadings_[2]->setText(t.label16[0]);
    groupHeadings_[3]->setText(t.label18[1]);
    groupHeadings_[4]->setText(t.label20[1]);
    groupHeadings_[5]->setText(t.label16[1]);
    sliderCaptions_[0]->setText(t.label1);
    sliderCaptions_[1]->setText(t.label2);
    sliderCaptions_[2]->setText(t.label3);
    sliderCaptions_[3]->setText(t.label4);
    sliderCaptions_[4]->setText(t.label5);
    {
        // Row changes while the entries are written must not count as a choice, since v_ is loaded
        // only afterwards and filling_ is not up here.
        const QSignalBlocker b1(list1_), b2(list2_);
        // Entries replaced one by one, so loading again keeps the counts.
        auto setEntries = [](QListWidget* l, const QStringList& names) {
            for (int k = 0; k < names.size(); ++k) {
                if (k < l->count())
                    l->item(k)->setText(names.at(k));
                else
                    l->addItem(names.at(k));
            }
        };
        setEntries(list1_, t.list1);
        setEntries(list2_, t.list2);
    }
    v_.load();
    {
        // A new range can move the slider and raise valueChanged, which would call setSlider. The
        // position held by v_ is put in by fill() below.
        const QSignalBlocker b(hscroll1_);
        hscroll1_->setRange(0, v_.sliderMax());
        hscroll1_->setValue(0);
    }
    fill();
    // Sized only now that the texts are in, and before the move, which needs the final size.
    adjustSize();
    // Centres the dialog: with the screen's centre at (960, 540) and a size of 800 by 600,
    // rect().center() is (399, 299) and the top left corner lands at (561, 241).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Copies the whole state of v_ to the widgets. Handlers that listen to value or toggle signals
// return at once meanwhile, so nothing is written back to v_ and fill() does not call itself
// through them.
void OpenDlg::fill() {
    filling_ = true;
    for (int p = 0; p < 16; ++p) {
        const size_t i = static_cast<size_t>(p);
        const VoiceRowView r = v_.row(p);
        kind_[i]->setText(r.kindText);
        mode_[i]->setText(r.modeText);
        name_[i]->setText(r.nameText);
        for (int g = 0; g < 3; ++g) {
            // Groups count from 1, so group 2 checks the box with g = 1; a value outside 1 to 3
            // leaves the three boxes clear.
            group_[i][static_cast<size_t>(g)]->setChecked(r.group == g + 1);
            group_[i][static_cast<size_t>(g)]->setEnabled(r.enabled);
        }
        // The casts give the list one element type. The accent slider is left out because
        // accentEnabled() decides its state separately.
        for (QWidget* w : {static_cast<QWidget*>(option_[i]), static_cast<QWidget*>(kind_[i]),
                           static_cast<QWidget*>(name_[i]), static_cast<QWidget*>(mode_[i]),
                           static_cast<QWidget*>(level_[i])})
            w->setEnabled(r.enabled);
        level_[i]->setValue(r.level);
        levelLabel_[i]->setText(QString::number(r.level));
        accent_[i]->setValue(v_.accent(p));
        accentLabel_[i]->setText(QString::number(v_.accent(p)));
        accent_[i]->setEnabled(v_.accentEnabled(p));
    }
    option_[static_cast<size_t>(v_.selectedPart())]->setChecked(true);
    check4_->setChecked(v_.groupBarsNotJoinedChecked());
    tempo_->setValue(v_.tempo());
    tempoLabel_->setText(QString::number(v_.tempo()));
    octave_->setValue(v_.octave());
    octaveLabel_->setText(QString::number(v_.octave()));
    beats_->setValue(v_.beatsPerBar());
    beatsLabel_->setText(QString::number(v_.beatsPerBar()) + QStringLiteral(" /"));
    unit_->setValue(v_.beatUnit());
    unitLabel_->setText(QString::number(v_.beatUnit()));
    const bool drums = v_.activeList() == VoiceList::Drums;
    list1_->setEnabled(!drums);
    list2_->setEnabled(drums);
    // Only the enabled list gets its row set; the other keeps the row it had.
    QListWidget* active = drums ? list2_ : list1_;
    active->setCurrentRow(v_.listSelection());
    hscroll1_->setValue(v_.slider());
    command4_->setText(QString::number(v_.slider()));
    filling_ = false;
}

// When v_ asks to hide only, the event is ignored so that Qt does not close the window, and it is
// hidden by hand. The callback onClosed, if set, runs in both cases.
void OpenDlg::closeEvent(QCloseEvent* e) {
    const bool hideOnly = v_.queryUnload();
    if (hideOnly) {
        e->ignore();
        hide();
    } else {
        e->accept();
    }
    if (onClosed) onClosed();
}

}  // namespace lumi
