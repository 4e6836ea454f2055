/*
 * Builds the jukebox window once and ties it to a Jukebox, which holds the state: clicks, drags,
 * keys and timer ticks go down to it, and its changed callback brings refresh() back to copy
 * captions, marks and texts onto the controls. Form_Load runs at every opening and starts both
 * timers, and closeEvent stops them, so polling and picture scrolling run just while the window is
 * open. Positions are kept in twips, 15 to a pixel, and divided when a control is placed. The skin
 * pictures are two labels that PicChange scrolls upwards in turn, behind the other controls.
 */
#include "jukebox_window.h"
#include "texts/interfacetexts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLinearGradient>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStorageInfo>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include "model/messages.h"
#include "model/model.h"
#include "model/settings_index.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/prompts.h"

namespace lumi {

namespace {

// Marks a drag as one of the jukebox's own songs. The button number travels with it, but the drop
// handlers do not read it: Jukebox remembers the song from startDrag().
const char* const kSongMime = "application/x-lumiscore-song";

float& setting(int i) { return model().Settings[i]; }
int whole(int i) { return model().Settings.whole(i); }

// The two pictures of the playing indicator: a note on a disc, the second
// with the colours turned round, so the blinking is plain to see.
QPixmap indicatorPicture(bool lit) {
    // 32 pixels is the size of the indicator labels, 480 twips / 15, so the picture fills its
    // label unscaled.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor disc = lit ? QColor(230, 60, 50) : QColor(250, 210, 60);
    const QColor note = lit ? QColor(250, 230, 120) : QColor(150, 30, 30);
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(1, 1, 30, 30);
    p.setBrush(note);
    p.drawEllipse(QRectF(9, 18, 8, 6));
    p.setPen(QPen(note, 2));
    p.drawLine(QPointF(16.5, 20), QPointF(16.5, 7));
    p.drawLine(QPointF(16.5, 7), QPointF(22, 11));
    return pm;
}

}  // namespace

// jukebox_ is handed references to the two players, so both must be constructed before it and
// outlive it; keep that order if the members are moved.
Form2::Form2(JukeboxHost* host)
    : device_(newMidiFilePlayer()), control_(newMidiFilePlayer()), jukebox_(*device_, *control_) {
    jukebox_.host = host;
    jukebox_.changed = [this] { refresh(); };
    jukebox_.indicatorStep = [this] { indicatorStep(); };
    build();
}

Form2::~Form2() {
    // Both callbacks capture this. They are cleared first so that nothing done while the members
    // are torn down can call into a window already half gone.
    jukebox_.changed = nullptr;
    jukebox_.indicatorStep = nullptr;
}

// Searches all descendants by object name, which is why build() names its controls; the result is
// null when no child has the name.
QWidget* Form2::control(const char* name) const { return findChild<QWidget*>(QString::fromUtf8(name)); }

void Form2::build() {
    setObjectName(QStringLiteral("Form2"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Twips to pixels: 7305 / 15 = 487 wide and 6690 / 15 = 446 high. Form_KeyDown repeats these
    // numbers on leaving full screen, so change both together.
    setFixedSize(7305 / 15, 6690 / 15);
    setMouseTracking(true);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);

    // The picture boxes wait as one-pixel labels at x = 512, outside the 487-pixel window, until
    // loadBox() gives them a size and placeBox() a position.
    for (int i = 0; i < 2; ++i) {
        auto* box = new QLabel(this);
        box->setObjectName(QStringLiteral("Picture1_%1").arg(i));
        box->setGeometry(7680 / 15, 0, 1, 1);
        box->hide();
        picture1_[static_cast<size_t>(i)] = box;
    }

    // Left edges of the five columns, in twips; the ten rows lie 480 twips apart. Button 7 is
    // column 7 % 5 = 2 and row 7 / 5 = 1, so it stands at left 3135, top 1320.
    static const int kColumns[5] = {375, 1755, 3135, 4515, 5865};
    for (int i = 0; i < kSongButtons; ++i) {
        auto* b = new QPushButton(this);
        b->setObjectName(QStringLiteral("mnusounds_%1").arg(i));
        b->setGeometry(twips(kColumns[i % 5], 840 + 480 * (i / 5), 1095, 315));
        b->installEventFilter(this);
        QFont small = b->font();
        small.setPointSizeF(8);
        b->setFont(small);
        connect(b, &QPushButton::clicked, this, [this, i] { jukebox_.mnuSounds_Click(i); });
        songButtons_[static_cast<size_t>(i)] = b;
    }

    picture2_ = new QFrame(this);
    picture2_->setObjectName(QStringLiteral("Picture2"));
    picture2_->setGeometry(twips(1700, 5730, 3990, 500));
    picture2_->setAutoFillBackground(true);
    QPalette black = picture2_->palette();
    black.setColor(QPalette::Window, Qt::black);
    picture2_->setPalette(black);

    // The single-play control: its own buttons work on the play control's song.
    mmControl1_ = new QWidget(picture2_);
    mmControl1_->setObjectName(QStringLiteral("MMControl1"));
    mmControl1_->setGeometry(twips(0, 0, 2250, 495));
    mmControl1_->setAutoFillBackground(true);
    QPalette light = mmControl1_->palette();
    light.setColor(QPalette::Window, QColor(210, 210, 220));
    mmControl1_->setPalette(light);
    auto* row = new QHBoxLayout(mmControl1_);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(1);
    struct Key {
        const char* name;
        QStyle::StandardPixmap icon;
        const char* tip;
        std::function<void()> run;
    };
    // Four keys act straight on the play control's current song. The last one goes through
    // Jukebox, since moving to another song needs the listing, which the player does not know.
    const Key keys[] = {
        {"MMControl1_back", QStyle::SP_MediaSkipBackward, "從頭", [this] { control_->rewind(); }},
        {"MMControl1_play", QStyle::SP_MediaPlay, "播放", [this] { control_->play(); }},
        {"MMControl1_pause", QStyle::SP_MediaPause, "暫停", [this] { control_->pause(); }},
        {"MMControl1_stop", QStyle::SP_MediaStop, "停止", [this] { control_->stop(); }},
        {"MMControl1_next", QStyle::SP_MediaSkipForward, "下一首", [this] { jukebox_.SSCommand3_Click(); }},
    };
    for (const Key& k : keys) {
        auto* t = new QToolButton(mmControl1_);
        t->setObjectName(QString::fromLatin1(k.name));
        t->setIcon(style()->standardIcon(k.icon));
        t->setToolTip(QString::fromUtf8(k.tip));
        t->setAutoRaise(true);
        // The copy lets the connection own its function; k refers to the local keys array, which
        // is gone once build() returns.
        auto run = k.run;
        connect(t, &QToolButton::clicked, this, [run] { run(); });
        row->addWidget(t);
    }

    auto barButton = [this](const char* name, int left, int width, int height) {
        auto* b = new QPushButton(picture2_);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(twips(left, 15, width, height));
        return b;
    };
    ssCommand5_ = barButton("SSCommand5", 2225, 450, 470);
    ssCommand5_->setText(QStringLiteral("循環"));
    ssCommand5_->setCheckable(true);
    // A click flips the button's own check mark, but refresh() sets it again from loopOn(), so
    // Jukebox has the last word on whether looping is on.
    connect(ssCommand5_, &QPushButton::clicked, this, [this] { jukebox_.SSCommand5_Click(); });
    ssCommand2_ = barButton("SSCommand2", 2660, 450, 465);
    ssCommand2_->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    ssCommand2_->setToolTip(QStringLiteral("下一頁"));
    connect(ssCommand2_, &QPushButton::clicked, this, [this] { jukebox_.SSCommand2_Click(); });
    ssCommand3_ = barButton("SSCommand3", 3090, 450, 465);
    ssCommand3_->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    ssCommand3_->setToolTip(QStringLiteral("下一首"));
    connect(ssCommand3_, &QPushButton::clicked, this, [this] { jukebox_.SSCommand3_Click(); });
    ssCommand1_ = barButton("SSCommand1", 3530, 450, 465);
    ssCommand1_->setText(QStringLiteral("退出"));
    // Goes through close() so that closeEvent runs the same shutdown as the title bar's button.
    connect(ssCommand1_, &QPushButton::clicked, this, [this] { close(); });

    ssCommand4_ = new QPushButton(QStringLiteral("快 樂 點 歌 台"), this);
    ssCommand4_->setObjectName(QStringLiteral("SSCommand4"));
    ssCommand4_->setGeometry(twips(2565, 285, 2205, 345));
    ssCommand4_->setAcceptDrops(true);
    ssCommand4_->installEventFilter(this);

    drive1_ = new QComboBox(this);
    drive1_->setObjectName(QStringLiteral("Drive1"));
    drive1_->setGeometry(twips(-15, 5460, 1590, 300));
    drive1_->hide();
    // activated comes from the user's choice alone, not from setCurrentIndex, so refilling the
    // list does not come back here. When a volume cannot be read, the refill puts the selection
    // back on the drive in jukeboxPlace().
    connect(drive1_, &QComboBox::activated, this, [this](int i) {
        const QString root = drive1_->itemData(i).toString();
        QDir dir(root);
        if (!dir.exists() || !dir.isReadable()) {
            prompts().ok(QStringLiteral("無法讀取「%1」。").arg(root), QString(), PromptIcon::Warning);
            fillDriveList();
            return;
        }
        jukebox_.Dir1_Change(root);
        fillFolderList();
    });
    dir1_ = new QListWidget(this);
    dir1_->setObjectName(QStringLiteral("Dir1"));
    dir1_->setGeometry(twips(-15, 5775, 1590, 930));
    // A long folder name is cut short rather than given a scroll bar that
    // would cover the list's lower rows.
    dir1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    dir1_->setTextElideMode(Qt::ElideRight);
    connect(dir1_, &QListWidget::itemClicked, this, [this] { jukebox_.Dir1_Click(); });
    // The target path is copied out of the item before fillFolderList(), which clears the list and
    // deletes the item. The first click of a double click has already reached Dir1_Click by then.
    connect(dir1_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        jukebox_.Dir1_Change(item->data(Qt::UserRole).toString());
        fillFolderList();
    });

    image1_ = new QLabel(this);
    image2_ = new QLabel(this);
    image1_->setObjectName(QStringLiteral("Image1"));
    image2_->setObjectName(QStringLiteral("Image2"));
    image1_->setPixmap(indicatorPicture(true));
    image2_->setPixmap(indicatorPicture(false));
    // The two labels share one rectangle, so blinking is just a matter of which is visible. Both
    // take drops, so a song can be dropped in either phase.
    for (QLabel* im : {image1_, image2_}) {
        im->setGeometry(twips(6360, 5730, 480, 480));
        im->setAcceptDrops(true);
        im->installEventFilter(this);
    }

    vscroll1_ = new QScrollBar(Qt::Vertical, this);
    vscroll1_->setObjectName(QStringLiteral("VScroll1"));
    vscroll1_->setGeometry(twips(6975, 5670, 315, 885));
    // Values 0 to 9 are the playlist indices and must keep step with kPlaylists.
    vscroll1_->setRange(0, 9);
    vscroll1_->hide();
    connect(vscroll1_, &QScrollBar::valueChanged, this, [this](int v) { jukebox_.VScroll1_Change(v); });
    ssPanel1_ = new QLabel(this);
    ssPanel1_->setObjectName(QStringLiteral("SSPanel1"));
    ssPanel1_->setGeometry(twips(6285, 6330, 630, 255));
    ssPanel1_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ssPanel1_->setAutoFillBackground(true);
    ssPanel1_->setAlignment(Qt::AlignCenter);
    // The window's white text would vanish on the panel's light face.
    QPalette face = ssPanel1_->palette();
    face.setColor(QPalette::Window, QColor(212, 208, 200));
    face.setColor(QPalette::WindowText, Qt::black);
    ssPanel1_->setPalette(face);
    ssPanel1_->hide();

    const QRect corners[2] = {twips(0, 15, 630, 210), twips(6645, 0, 630, 210)};
    for (int i = 0; i < 2; ++i) {
        auto* l = new QLabel(this);
        l->setObjectName(QStringLiteral("Label1_%1").arg(i));
        l->setGeometry(corners[i]);
        l->setAttribute(Qt::WA_TranslucentBackground);
        l->installEventFilter(this);
        l->hide();
        label1_[static_cast<size_t>(i)] = l;
    }

    // Neither timer starts here; Form_Load starts them and closeEvent stops them.
    timer1_ = new QTimer(this);
    timer1_->setInterval(500);
    connect(timer1_, &QTimer::timeout, this, [this] { jukebox_.Timer1_Timer(); });
    timer2_ = new QTimer(this);
    timer2_->setInterval(56);
    connect(timer2_, &QTimer::timeout, this, [this] {
        // The timer ticks in every skin mode, but the pictures move in mode 1 only; in mode 2 they
        // stay where they are.
        if (whole(S::JukeboxSkinMode) == 1) PicChange();
    });
}

void Form2::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(24, 40, 92));
    g.setColorAt(0.6, QColor(70, 30, 110));
    g.setColorAt(1, QColor(20, 20, 40));
    p.fillRect(rect(), g);
    p.setPen(QColor(255, 255, 255, 40));
    for (int y = 40; y < height(); y += 48) p.drawLine(0, y, width(), y + 12);
}

// ---------------------------------------------------------------------------
// Opening, loading, closing

void Form2::M31_Click() {
    jukebox_.M31_Click();
    Form_Load();
    show();
    raise();
    activateWindow();
}

// Runs at each opening of the same window object, so skin pictures chosen in an earlier opening
// are still there and are put back.
void Form2::Form_Load() {
    applyTextTable(this, QStringLiteral("Form2"));
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    // Must come before the two lists are filled, as they read the drive and folder from
    // jukeboxPlace().
    jukebox_.load();
    fillDriveList();
    fillFolderList();
    ssPanel1_->hide();
    // With signals on, going back to 0 from another value would call VScroll1_Change and act on
    // the listing load() has just set up.
    vscroll1_->blockSignals(true);
    vscroll1_->setValue(0);
    vscroll1_->blockSignals(false);
    // A box that had a picture reads it from disk again; a box with an empty path is only moved to
    // its place.
    for (int b = 0; b < 2; ++b) {
        if (!boxes_[static_cast<size_t>(b)].path.isEmpty()) loadBox(b, boxes_[static_cast<size_t>(b)].path);
        placeBox(b);
    }
    // Modes 0 and 3 show the blinking indicator, the others the picture boxes; indicatorStep()
    // tests for the same two modes.
    const int mode = whole(S::JukeboxSkinMode);
    showPictures(!(mode == 0 || mode == 3));
    dir1_->show();
    loaded_ = true;
    timer1_->start();
    timer2_->start();
    refresh();
}

void Form2::closeEvent(QCloseEvent* e) {
    // The timers stop before Jukebox shuts down, so no poll can follow into a closed jukebox. They
    // start again in Form_Load.
    timer1_->stop();
    timer2_->stop();
    jukebox_.Form_QueryUnload();
    loaded_ = false;
    model().Settings[S::CursorPatchInvalid] = 1;
    e->accept();
}

// Copies the whole visible state each time rather than tracking what changed, so Jukebox need only
// call changed after altering anything.
void Form2::refresh() {
    for (int i = 0; i < kSongButtons; ++i) {
        QPushButton* b = songButtons_[static_cast<size_t>(i)];
        const Jukebox::Button& s = jukebox_.button(i);
        b->setText(s.caption);
        QFont f = b->font();
        f.setUnderline(i == jukebox_.markedButton() && !s.caption.isEmpty());
        b->setFont(f);
        // A playlist may name a song that has gone; it stays listed, greyed.
        b->setStyleSheet(!s.caption.isEmpty() && !jukebox_.buttonPlayable(i) ? QStringLiteral("color: gray;")
                                                                               : QString());
    }
    const QString title = jukebox_.title();
    setWindowTitle(title.isEmpty() ? QStringLiteral("快樂點歌台") : title);
    // Lasts to the end of the function and keeps the button silent while its check mark is set
    // from the state.
    const QSignalBlocker block(ssCommand5_);
    ssCommand5_->setChecked(jukebox_.loopOn());
    ssPanel1_->setText(jukebox_.panelText());
}

void Form2::fillDriveList() {
    const QSignalBlocker block(drive1_);
    drive1_->clear();
    QStringList roots;
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes())
        if (v.isValid() && v.isReady() && !roots.contains(v.rootPath())) roots << v.rootPath();
    // The home folder is offered as a root of its own even when it is not a mount point, so it can
    // be reached in one step.
    if (!roots.contains(QDir::homePath())) roots << QDir::homePath();
    for (const QString& r : roots) drive1_->addItem(r, r);
    // If the remembered drive is no longer mounted, nothing is found and the box stays on its
    // first entry.
    const int at = drive1_->findData(jukeboxPlace().drive);
    if (at >= 0) drive1_->setCurrentIndex(at);
}

// The first row is the folder itself in brackets, then "..", then its subfolders. For
// "/home/a/midi" that gives "[midi]" and ".." leading to "/home/a"; the root gives "[/]" and no
// ".." row.
void Form2::fillFolderList() {
    dir1_->clear();
    const QString path = jukeboxPlace().path;
    QDir dir(path);
    auto add = [this](const QString& caption, const QString& target) {
        auto* item = new QListWidgetItem(caption, dir1_);
        item->setData(Qt::UserRole, target);
        item->setToolTip(target);
    };
    add(QStringLiteral("[") + (path == QLatin1String("/") ? path : dir.dirName()) + QStringLiteral("]"), path);
    if (path != QLatin1String("/")) add(QStringLiteral(".."), QDir::cleanPath(path + QStringLiteral("/..")));
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
        add(sub, dir.filePath(sub));
}

// ---------------------------------------------------------------------------
// Events

bool Form2::event(QEvent* e) {
    // The window sees every key before its controls do, and every pointer
    // move wherever the pointer is, once each: from its window-system handle,
    // which a full-screen switch may replace.
    if (e->type() == QEvent::Show || e->type() == QEvent::WinIdChange)
        if (QWindow* w = windowHandle()) w->installEventFilter(this);
    // Repeating the install at each Show does not stack up: Qt drops the earlier entry of the same
    // filter first, so each event still arrives once.
    return QWidget::event(e);
}

bool Form2::eventFilter(QObject* watched, QEvent* e) {
    if (watched->isWindowType()) {
        // A handle that has since been replaced may still carry the filter; its events are
        // ignored.
        if (watched != windowHandle()) return false;
        if (e->type() == QEvent::KeyPress) {
            const int code = keyCodeOf(*static_cast<QKeyEvent*>(e));
            // Shift, Ctrl and the like held for a key are no key of their own.
            if (code != 0) Form_KeyDown(code);
        } else if (e->type() == QEvent::MouseMove) {
            // Pixels to twips, the unit Form_MouseMove's zones are written in: x = 80 becomes
            // 1200.
            const QPointF at = static_cast<QMouseEvent*>(e)->position();
            Form_MouseMove(qRound(at.x() * 15), qRound(at.y() * 15));
        }
        // The window only listens in; returning false lets the key or move go on to the control it
        // was meant for.
        return false;
    }
    for (int i = 0; i < kSongButtons; ++i) {
        if (watched != songButtons_[static_cast<size_t>(i)]) continue;
        if (e->type() == QEvent::MouseButtonPress) {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() != Qt::LeftButton) {
                // The press is swallowed, so the button neither sinks nor clicks. A left press
                // falls through and ends as an ordinary click.
                startSongDrag(i);
                return true;
            }
        }
        return false;
    }
    const bool indicator = watched == image1_ || watched == image2_;
    if (indicator || watched == ssCommand4_) {
        if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove) {
            // Enter and move events both derive from QDropEvent, so one cast serves. Without
            // accepting them Qt would never deliver the drop.
            auto* d = static_cast<QDropEvent*>(e);
            if (d->mimeData()->hasFormat(QString::fromLatin1(kSongMime))) {
                d->acceptProposedAction();
                return true;
            }
        } else if (e->type() == QEvent::Drop) {
            if (indicator) jukebox_.dropOnIndicator();
            else jukebox_.dropOnTitle();
            static_cast<QDropEvent*>(e)->acceptProposedAction();
            return true;
        } else if (watched == ssCommand4_ && e->type() == QEvent::MouseButtonRelease) {
            SSCommand4_MouseUp(static_cast<QMouseEvent*>(e)->button());
            // Passed on so that the button can finish its own release and does not stay pressed.
            return false;
        }
    }
    for (int i = 0; i < 2; ++i)
        if (watched == label1_[static_cast<size_t>(i)] && e->type() == QEvent::MouseButtonPress) {
            Label1_Click(i);
            return true;
        }
    return QWidget::eventFilter(watched, e);
}

void Form2::startSongDrag(int index) {
    // A refusal from Jukebox means there is nothing to drag, and no QDrag is made.
    if (!jukebox_.startDrag(index, false)) return;
    // Qt deletes the drag object when it is done, and the drag owns its mime data, so neither is
    // freed here. exec() returns only after the drop or cancel.
    auto* drag = new QDrag(songButtons_[static_cast<size_t>(index)]);
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kSongMime), QByteArray::number(index));
    drag->setMimeData(data);
    drag->setPixmap(image1_->pixmap());
    drag->exec(Qt::CopyAction | Qt::MoveAction);
}

// Gives 0 for a bare modifier, which the caller ignores, and -1 for the keypad, which matches no
// key but still breaks a sequence in Form_KeyDown. Other keys keep Qt's code.
int Form2::keyCodeOf(const QKeyEvent& k) {
    switch (k.key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_CapsLock: return 0;
        default: break;
    }
    // The digits of the main key block by their place on the keyboard: with
    // Shift the 9 key reads "(" and Qt names it so.  Every Linux window
    // system numbers the keys as X does, 10 to 19 for 1 to 9 and 0.
    const quint32 scan = k.nativeScanCode();
    // Scan code 18 gives Key_1 + 8 = Key_9 and 17 gives Key_8; 19 is the 0 key, which Qt numbers
    // before 1 and so needs its own case.
    if (scan >= 10 && scan <= 19) return scan == 19 ? Qt::Key_0 : Qt::Key_1 + static_cast<int>(scan - 10);
    // The keypad's digits are other keys.
    if (k.modifiers() & Qt::KeypadModifier) return -1;
    return k.key();
}

void Form2::Form_MouseMove(int x, int y) {
    // A zone shows its controls; a control once shown stays while the
    // pointer is over it, for it reaches beyond its zone (the folder list's
    // lower rows and its scroll bar, the selector's lower arrow).
    const QPoint at(x / 15, y / 15);
    // The visibility test comes first so that a hidden control is not opened by a pointer crossing
    // its rectangle. At y = 6500 an open folder list stays, but a closed one does not appear, as
    // the zone ends at 6400.
    auto over = [&at](const QWidget* w) { return w->isVisible() && w->geometry().contains(at); };
    const bool lists = (10 < x && x < 1200 && 5200 < y && y < 6400) || over(dir1_) || over(drive1_);
    dir1_->setVisible(lists);
    drive1_->setVisible(lists);
    const bool zone = 7020 < x && x < 7200 && 5300 < y && y < 6400;
    const bool selector = zone || over(vscroll1_) || over(ssPanel1_);
    vscroll1_->setVisible(selector);
    ssPanel1_->setVisible(selector);
    // Called on every move inside the zone, not just on entering it, so VScroll1_Change has to
    // cope with the same value many times over.
    if (zone) jukebox_.VScroll1_Change(vscroll1_->value());
    // Either top corner brings up both labels together.
    const bool corners = 0 < y && y < 200 && ((10 < x && x < 600) || (6700 < x && x < 7200));
    for (QLabel* l : label1_) l->setVisible(corners);
}

// Full screen is switched by pressing 9, 9, 8: each 9 adds 57 and the 8 counts only at 2 * 57 =
// 114. One 9 leaves 57 and three leave 171, so the 8 then just resets the sum.
void Form2::Form_KeyDown(int keyCode) {
    SettingsArray& s = model().Settings;
    if (keyCode == Qt::Key_9) {
        s[S::JukeboxKeySum] += 57;
    } else if (keyCode == Qt::Key_8 && s.whole(S::JukeboxKeySum) == 114) {
        s[S::JukeboxFullScreen] = static_cast<float>(1 - s.whole(S::JukeboxFullScreen));
        s[S::JukeboxKeySum] = 0;
    } else {
        s[S::JukeboxKeySum] = 0;
    }
    // From here on the code runs for every key, so the window is resized only when its state and
    // the setting disagree.
    const bool full = s.whole(S::JukeboxFullScreen) == 1;
    ssCommand4_->setVisible(!full);
    picture2_->setVisible(!full);
    for (QPushButton* b : songButtons_) b->setVisible(!full);
    if (full && !isMaximized()) {
        // The fixed size has to be lifted before maximizing, or the window could not grow.
        // Changing a window flag hides the window; showMaximized() brings it back.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        setWindowFlag(Qt::WindowMaximizeButtonHint, true);
        showMaximized();
    } else if (!full && isMaximized()) {
        showNormal();
        setFixedSize(7305 / 15, 6690 / 15);
    }
}

// The value stays within 1 to 10 and divides the scroll step in PicChange, so the left corner
// slows the pictures and the right one speeds them up.
void Form2::Label1_Click(int index) {
    SettingsArray& s = model().Settings;
    if (index == 0) s[S::JukeboxMode] = static_cast<float>(std::min(10, s.whole(S::JukeboxMode) + 1));
    else s[S::JukeboxMode] = static_cast<float>(std::max(1, s.whole(S::JukeboxMode) - 1));
}

// ---------------------------------------------------------------------------
// Pictures and the indicator

void Form2::showPictures(bool pictures) {
    for (QLabel* b : picture1_) b->setVisible(pictures);
    image1_->setVisible(!pictures);
    image2_->setVisible(!pictures);
    // Sent to the bottom of the stack, so the song buttons and the bar stay visible and clickable
    // over the pictures.
    if (pictures)
        for (QLabel* b : picture1_) b->lower();
}

void Form2::indicatorStep() {
    // The phase flips in every mode, before the test, so the blinking simply carries on when the
    // indicator returns.
    setting(S::JukeboxBlink) = static_cast<float>(1 - whole(S::JukeboxBlink));
    const int mode = whole(S::JukeboxSkinMode);
    if (mode != 0 && mode != 3) return;
    const bool lit = whole(S::JukeboxBlink) == 1;
    image1_->setVisible(lit);
    image2_->setVisible(!lit);
}

void Form2::SSCommand4_MouseUp(Qt::MouseButton button) {
    if (button == Qt::LeftButton) {
        const std::optional<QString> path = dialogs().openFile(
            model().MessageTable[Msg::PictureDialogTitle],
            QStringLiteral("Graphic Files (*.BMP;*.Gif;*.JPG;*.PNG)|*.BMP;*.GIF;*.JPG;*.PNG|All Files(*.*)|*.*"),
            QString());
        if (path) chooseSkinPicture(*path);
        return;
    }
    SettingsArray& s = model().Settings;
    // From 1 the modes run 2, 3 and back to 1: mode 2 freezes the pictures, 3 shows the indicator
    // instead, and 4 is turned into 1 at once.
    s[S::JukeboxSkinMode] += 1;
    if (s.whole(S::JukeboxSkinMode) == 4) {
        s[S::JukeboxSkinMode] = 1;
        showPictures(true);
    } else if (s.whole(S::JukeboxSkinMode) == 3) {
        showPictures(false);
    }
}

void Form2::chooseSkinPicture(const QString& path) {
    if (!QFileInfo(path).isFile()) return;
    // The picture is decoded here only to test it, so a file that cannot be shown never enters the
    // list; loadBox() reads it again when its turn comes.
    if (loadPictureFile(path).isNull()) {
        prompts().ok(QStringLiteral("「%1」不是能顯示的圖片。").arg(path), QString(), PromptIcon::Warning);
        return;
    }
    // The newest picture goes into slot 1, slot 0 is unused and the fifth oldest drops out.
    // Copying from the top down reads each slot before it is overwritten.
    for (int i = 5; i >= 2; --i) skinFiles_[static_cast<size_t>(i)] = skinFiles_[static_cast<size_t>(i - 1)];
    skinFiles_[1] = path;
    skinCount_ = std::min(5, skinCount_ + 1);
    // The pictures have moved up one slot, so the position moves with them: 2 becomes 3 and still
    // names the same file. Past 5, or on an empty slot, it starts over at 1.
    ++skinPos_;
    if (skinPos_ > 5 || skinFiles_[static_cast<size_t>(skinPos_)].isEmpty()) skinPos_ = 1;
    setting(S::JukeboxSkinMode) = 1;
    showPictures(true);
}

// On failure the box keeps its former picture and size, so PicChange still has a height to work
// with. The failing path is remembered so that the timer does not repeat the message for the same
// file at each turn.
bool Form2::loadBox(int box, const QString& path) {
    const QPixmap pm = QPixmap::fromImage(loadPictureFile(path));
    if (pm.isNull()) {
        if (failedPicture_ != path) {
            failedPicture_ = path;
            prompts().ok(QStringLiteral("圖片「%1」無法載入，已跳過。").arg(path), QString(), PromptIcon::Warning);
        }
        return false;
    }
    boxPictures_[static_cast<size_t>(box)] = pm;
    QLabel* l = picture1_[static_cast<size_t>(box)];
    l->setPixmap(pm);
    l->resize(pm.size());
    return true;
}

void Form2::placeBox(int box) {
    const Box& b = boxes_[static_cast<size_t>(box)];
    picture1_[static_cast<size_t>(box)]->move(b.left / 15, b.top / 15);
}

// Works in three states: 0 has nothing placed yet, 1 has one picture standing still, 2 has two
// boxes following each other upwards. Each tick does one step.
void Form2::PicChange() {
    auto height = [this](int box) { return boxPictures_[static_cast<size_t>(box)].height() * 15; };
    if (skinState_ == 0) {
        if (skinCount_ < 1) return;
        skinPos_ = 1;
        skinFront_ = 0;
        skinBack_ = 1;
        skinState_ = 1;
        boxes_[0] = {0, 0, skinFiles_[1]};
        // 9999 twips is 666 pixels, below the 446-pixel window, so the second box is out of sight
        // until it has a picture.
        boxes_[1].top = 9999;
        placeBox(1);
        loadBox(0, skinFiles_[1]);
        placeBox(0);
        return;
    }
    // A single picture does not scroll; movement waits until a second one has been chosen.
    if (skinCount_ <= 1) return;
    if (skinState_ == 1) {
        skinState_ = 2;
        // The second box starts exactly where the first ends, so the two form one strip.
        boxes_[1] = {boxes_[0].top + height(0), 0, skinFiles_[1]};
        loadBox(1, skinFiles_[1]);
        placeBox(1);
        return;
    }
    const int frontHeight = height(skinFront_);
    // The step is a fraction of the front picture's height. At 400 pixels, or 6000 twips, setting
    // 1 gives 6000 / 80 = 75 twips, five pixels a tick, and setting 10 gives 7. Keeping twips lets
    // steps below one pixel add up.
    const int d = frontHeight / (std::clamp(whole(S::JukeboxMode), 1, 10) * 80);
    Box& back = boxes_[static_cast<size_t>(skinBack_)];
    Box& front = boxes_[static_cast<size_t>(skinFront_)];
    back.top -= d;
    front.top -= d;
    // Once the front box has left the top edge, it takes the next picture and goes below the other
    // box, overlapping it by 25 twips so no gap shows between them.
    if (front.top + frontHeight <= 0) {
        ++skinPos_;
        if (skinPos_ > 5 || skinFiles_[static_cast<size_t>(skinPos_)].isEmpty()) skinPos_ = 1;
        front.top = back.top + height(skinBack_) - 25;
        front.left = 0;
        front.path = skinFiles_[static_cast<size_t>(skinPos_)];
        loadBox(skinFront_, front.path);
        // Only the indices change roles; the front and back references still name the old boxes,
        // so they must not be used after this.
        std::swap(skinFront_, skinBack_);
    }
    placeBox(0);
    placeBox(1);
}

}  // namespace lumi
