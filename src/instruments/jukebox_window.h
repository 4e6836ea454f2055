// The jukebox window "快樂點歌台": song buttons, the play bar, the folder
// lists, the playlist selector, scrolling pictures, the indicator, the
// hidden corner controls and the full-screen view.  One object lives for the
// whole run (its lists and pictures survive closing and reopening).
#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>

#include "instruments/jukebox.h"

class QComboBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollBar;
class QTimer;
class QToolButton;

namespace lumi {

class Form2 : public QWidget {
    Q_OBJECT
public:
    explicit Form2(JukeboxHost* host);
    ~Form2() override;

    // The main window's menu command: the main window goes, the jukebox shows.
    void M31_Click();
    // The window's load: texts, centring, the folder listing.
    void Form_Load();

    Jukebox& jukebox() { return jukebox_; }
    MidiFilePlayer& device() { return *device_; }
    MidiFilePlayer& control() { return *control_; }
    QPushButton* songButton(int i) const { return songButtons_[static_cast<size_t>(i)]; }

    // Pictures and hot zones.
    void SSCommand4_MouseUp(Qt::MouseButton button);
    void chooseSkinPicture(const QString& path);
    void PicChange();
    void Label1_Click(int index);
    void Form_MouseMove(int xTwips, int yTwips);
    void Form_KeyDown(int keyCode);
    // The key code Form_KeyDown takes for a delivered key; 0 for a modifier
    // key pressed alone, which takes no part in key sequences.
    static int keyCodeOf(const QKeyEvent& k);
    void indicatorStep();
    int skinCount() const { return skinCount_; }
    const QString& skinFile(int i) const { return skinFiles_[static_cast<size_t>(i)]; }
    QLabel* pictureBox(int i) const { return picture1_[static_cast<size_t>(i)]; }
    // Top of a picture box in twips.
    int boxTop(int i) const { return boxes_[static_cast<size_t>(i)].top; }
    QLabel* indicator(int i) const { return i == 0 ? image1_ : image2_; }
    QWidget* control(const char* name) const;

protected:
    void closeEvent(QCloseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build();
    void refresh();
    void showPictures(bool pictures);
    void fillFolderList();
    void fillDriveList();
    void startSongDrag(int index);
    bool loadBox(int box, const QString& path);
    void placeBox(int box);
    QRect twips(int x, int y, int w, int h) const { return QRect(x / 15, y / 15, w / 15, h / 15); }

    std::unique_ptr<MidiFilePlayer> device_;
    std::unique_ptr<MidiFilePlayer> control_;
    Jukebox jukebox_;
    bool loaded_ = false;

    std::array<QPushButton*, kSongButtons> songButtons_{};
    QFrame* picture2_ = nullptr;
    QWidget* mmControl1_ = nullptr;
    QPushButton* ssCommand1_ = nullptr;
    QPushButton* ssCommand2_ = nullptr;
    QPushButton* ssCommand3_ = nullptr;
    QPushButton* ssCommand4_ = nullptr;
    QPushButton* ssCommand5_ = nullptr;
    QComboBox* drive1_ = nullptr;
    QListWidget* dir1_ = nullptr;
    QLabel* image1_ = nullptr;
    QLabel* image2_ = nullptr;
    std::array<QLabel*, 2> picture1_{};
    QScrollBar* vscroll1_ = nullptr;
    QLabel* ssPanel1_ = nullptr;
    std::array<QLabel*, 2> label1_{};
    QTimer* timer1_ = nullptr;
    QTimer* timer2_ = nullptr;

    // Pictures: the five chosen last, the most recent at 1.
    std::array<QString, 7> skinFiles_{};
    int skinCount_ = 0;
    int skinPos_ = 0;
    int skinState_ = 0;
    int skinFront_ = 0;
    int skinBack_ = 1;
    struct Box {
        int top = 0;
        int left = 0;
        QString path;
    };
    std::array<Box, 3> boxes_{};
    std::array<QPixmap, 2> boxPictures_{};
    QString failedPicture_;  // told once, skipped after
};

}  // namespace lumi
