#include "about.h"
#include "texts/interfacetexts.h"

#include <QEventLoop>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>

#include "platform/fonts.h"

// The picture is compiled into this library, which a program links statically.
static void initTextResources() { Q_INIT_RESOURCE(texts); }

namespace lumi {

namespace {

struct LabelPlace {
    const char* name;
    int left, top, width, height;  // twips
    double points;
    bool bold;
    bool closes;  // a click on it closes the box
    bool visible;
};
// The labels as laid out: those outside the window's 5640 x 5280 twips are
// never seen, though their texts are set.
const LabelPlace kLabels[] = {
    // Wider than first laid out: the product name and year at 36 points need it.
    {"Label6", 240, 480, 5160, 1035, 36, true, true, true},
    {"Label7", 1800, 1320, 3195, 645, 14.25, true, true, true},
    {"Label9", 1200, 4800, 1755, 225, 10.5, false, false, true},
    {"Label13", 3000, 4800, 1395, 255, 10.5, false, false, true},
    {"lblTitle", 6000, 200, 3000, 400, 10.5, false, true, true},
    {"lblVersion", 6000, 700, 3000, 300, 10.5, false, true, true},
    {"Label1", 6000, 1100, 2000, 300, 9, false, true, true},
    {"Label2", 6000, 1500, 3000, 300, 9, false, true, true},
    {"Label3", 6000, 1900, 2000, 300, 9, false, true, true},
    {"Label4", 6000, 2300, 2000, 300, 9, false, false, true},
    {"Label5", 6000, 2700, 3000, 300, 9, false, false, true},
    {"Label11", 5640, 3100, 2000, 300, 9, false, false, true},
    {"Label8", 720, 3000, 3000, 300, 9, false, false, false},
    {"Label12", 720, 3400, 3000, 300, 9, false, false, false},
};

// Our faces run wider than the ones the labels were sized for: a text that
// does not fit its label is set smaller until it does.
void fitToWidth(QLabel* l) {
    QFont f = l->font();
    while (f.pointSizeF() > 6 && QFontMetricsF(f).horizontalAdvance(l->text()) > l->width() - 2)
        f.setPointSizeF(f.pointSizeF() - 0.5);
    l->setFont(f);
}

}  // namespace

frmAbout::frmAbout(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::Tool) {
    setObjectName(QStringLiteral("frmAbout"));
    setFixedSize(5640 / 15, 5280 / 15);
    setAttribute(Qt::WA_DeleteOnClose, false);
    initTextResources();
    // Read past the pixmap cache, which would keep a copy after the splash
    // is gone for as long as the editor runs; and read as the PNG it is: a
    // reader left to tell the format asks every image format plugin first,
    // loading each of them.
    QImageReader reader(QStringLiteral(":/lumiscore/about.png"), "png");
    reader.setAutoDetectImageFormat(false);
    picture_ = QPixmap::fromImage(reader.read());
    const QString face = Fonts::resolveFamily(QStringLiteral("新細明體"));
    for (const LabelPlace& p : kLabels) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(p.name));
        l->setGeometry(p.left / 15, p.top / 15, p.width / 15, p.height / 15);
        QFont f(face);
        f.setPointSizeF(p.points);
        f.setBold(p.bold);
        l->setFont(f);
        l->setAttribute(Qt::WA_TranslucentBackground);
        l->setVisible(p.visible);
        // Every label takes its clicks: those without a click of their own
        // must not pass them on to the window, which would close.
        l->setProperty("closes", p.closes);
        l->installEventFilter(this);
    }
}

QLabel* frmAbout::label(const char* name) const { return findChild<QLabel*>(QString::fromLatin1(name)); }

void frmAbout::SetAboutTexts() {
    applyTextTable(this, QStringLiteral("frmAbout"));
    for (const char* name : {"Label6", "Label7", "Label9", "Label13"})
        if (QLabel* l = label(name)) fitToWidth(l);
    // The version stands at its label's right end, apart from the author line beside it.
    if (QLabel* l = label("Label13")) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void frmAbout::Form_Load() {
    SetAboutTexts();
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect g = s->geometry();
        move(g.left() + (g.width() - width()) / 2, g.top() + (g.height() - height()) / 2);
    }
}

void frmAbout::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 255, 255));
    if (!picture_.isNull()) p.drawPixmap(rect(), picture_);
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(rect().adjusted(0, 0, -1, -1));  // Shape1 along the edge
}

void frmAbout::mousePressEvent(QMouseEvent*) { close(); }

bool frmAbout::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseButtonPress && qobject_cast<QLabel*>(watched)) {
        if (watched->property("closes").toBool()) close();
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

void ShowAboutBox(QWidget* parent) {
    frmAbout box(parent);
    box.setWindowModality(Qt::ApplicationModal);
    box.Form_Load();
    QEventLoop loop;
    QObject::connect(&box, &QObject::destroyed, &loop, &QEventLoop::quit);
    box.setAttribute(Qt::WA_DeleteOnClose, false);
    box.show();
    // Modal: the help menu's command returns when the box has closed.
    while (box.isVisible()) loop.processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace lumi
