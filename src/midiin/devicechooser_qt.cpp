/*
 * Builds the modal dialog that lists the MIDI input devices and passes the user's choice to a
 * DeviceChooser. The constructor only creates and wires the widgets; load() must run before the
 * dialog is shown, because it fills in the texts, the list and the preselection. After that each
 * change of row goes to the chooser's select(), and the OK button calls its ok() before accept()
 * ends the dialog.
 */
#include "devicechooser_qt.h"
#include "texts/interfacetexts.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

namespace lumi {

namespace {
constexpr int kTwipsPerPixel = 15;
// Integer division drops fractions: the list's 90, 330, 2835, 645 becomes 6, 22, 189, 43 pixels.
QRect twips(int x, int y, int w, int h) {
    return QRect(x / kTwipsPerPixel, y / kTwipsPerPixel, w / kTwipsPerPixel, h / kTwipsPerPixel);
}
}  // namespace

DeviceChooserDialog::DeviceChooserDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmDevCap"));
    setWindowTitle(QStringLiteral("MIDI輸入設備選擇"));
    setModal(true);
    setFixedSize(3105 / kTwipsPerPixel, 2085 / kTwipsPerPixel);
    lstIn_ = new QListWidget(this);
    lstIn_->setObjectName(QStringLiteral("lstIn"));
    lstIn_->setGeometry(twips(90, 330, 2835, 645));
    // Said where the list would be when the system has no MIDI input device.
    lblNone_ = new QLabel(QStringLiteral("没有找到MIDI输入设备。请接上设备后再选择。"), this);
    lblNone_->setObjectName(QStringLiteral("lblNone"));
    lblNone_->setGeometry(twips(90, 330, 2835, 645).adjusted(6, 4, -6, -4));
    lblNone_->setWordWrap(true);
    lblNone_->setAlignment(Qt::AlignCenter);
    lblNone_->hide();
    cmdOK_ = new QPushButton(QStringLiteral("確定"), this);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    cmdOK_->setGeometry(twips(990, 1440, 885, 465));
    cmdOK_->setDefault(true);
    connect(lstIn_, &QListWidget::currentRowChanged, this, [this](int row) { chooser_.select(row); });
    connect(cmdOK_, &QPushButton::clicked, this, [this] {
        chooser_.ok();
        accept();
    });
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
}

void DeviceChooserDialog::load() {
    applyTextTable(this, QStringLiteral("frmDevCap"));
    chooser_.load();
    lstIn_->clear();
    lstIn_->addItems(chooser_.entries());
    lblNone_->setVisible(chooser_.entries().isEmpty());
    lblNone_->raise();
    // Moving the current row fires currentRowChanged, so the chooser gets its own selection back;
    // a negative selection leaves the list without a current row.
    if (chooser_.selected() >= 0) lstIn_->setCurrentRow(chooser_.selected());
}

void DeviceChooserDialog::closeEvent(QCloseEvent* e) { e->ignore(); }

void QtMidiInChooserHost::showChooser() {
    QPointer<DeviceChooserDialog> d = new DeviceChooserDialog(parent_);
    d->load();
    d->exec();
    // exec() runs a nested event loop in which the parent may be destroyed and take the dialog
    // with it; the QPointer is null then, and deleting null does nothing.
    delete d.data();
}

}  // namespace lumi
