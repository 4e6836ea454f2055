#include "packedtoolbar.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QIcon>
#include <QProxyStyle>
#include <QStyleOption>
#include <QToolBar>

namespace lumi {

namespace {

class PackedToolBarStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        switch (metric) {
        case PM_ToolBarItemSpacing:
        case PM_ToolBarItemMargin:
        case PM_ToolBarFrameWidth: return 0;
        default: return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget) const override {
        // The picture, a pixel of padding and of frame on each side, and the
        // three pixels a style-sheet tool button adds to its contents.
        if (type == CT_ToolButton) return contents + QSize(2 * 2 + 3, 2 * 2 + 3);
        return QProxyStyle::sizeFromContents(type, option, contents, widget);
    }
};

QStyle* packedStyle() {
    // Lives as long as the program: the toolbars and their buttons may be
    // destroyed after any owner it could be given.
    static QStyle* const style = new PackedToolBarStyle;
    return style;
}

// The application's style, but for the toolbar extension icons, which it
// makes once for each direction.
class SharedExtensionIconStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override {
        if (icon != SP_ToolBarHorizontalExtensionButton && icon != SP_ToolBarVerticalExtensionButton)
            return QProxyStyle::standardIcon(icon, option, widget);
        // The one thing the style's choice of these pictures depends on.
        const bool rightToLeft = option ? option->direction == Qt::RightToLeft : QGuiApplication::isRightToLeft();
        const int key = icon * 2 + (rightToLeft ? 1 : 0);
        auto it = icons_.constFind(key);
        if (it == icons_.cend()) it = icons_.insert(key, QProxyStyle::standardIcon(icon, option, widget));
        return *it;
    }
    // A change of the desktop's theme polishes the application anew: the
    // icons are asked for again.
    void polish(QApplication* app) override {
        icons_.clear();
        QProxyStyle::polish(app);
    }
    using QProxyStyle::polish;

private:
    mutable QHash<int, QIcon> icons_;
};

}  // namespace

void shareToolBarExtensionIcons() {
    QStyle* style = QApplication::style();
    if (!style || dynamic_cast<SharedExtensionIconStyle*>(style)) return;
    // The proxy takes the style over, so the application keeps it (and the
    // style named on the command line or in the environment stays the style).
    QApplication::setStyle(new SharedExtensionIconStyle(style));
}

void packToolBar(QToolBar* bar) {
    bar->setStyle(packedStyle());
    for (QAction* a : bar->actions())
        if (QWidget* button = bar->widgetForAction(a)) button->setStyle(packedStyle());
}

}  // namespace lumi
