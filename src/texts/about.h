// The about box: the product's credits over its picture, as the start-up
// splash and from the help menu.  A click on the window, the product name or
// the edition closes it.
#pragma once

#include <QWidget>

class QLabel;

namespace lumi {

class frmAbout : public QWidget {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);
    // Texts first, then the window goes to the middle of the screen.
    void Form_Load();
    QLabel* label(const char* name) const;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void SetAboutTexts();
    QPixmap picture_;
};

// The help menu's "显示封面": the about box, modal; returns when it closes.
void ShowAboutBox(QWidget* parent);

}  // namespace lumi
