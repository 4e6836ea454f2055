#include "packedtoolbar.h"

#include <QAction>
#include <QProxyStyle>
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

}  // namespace

void packToolBar(QToolBar* bar) {
    bar->setStyle(packedStyle());
    for (QAction* a : bar->actions())
        if (QWidget* button = bar->widgetForAction(a)) button->setStyle(packedStyle());
}

}  // namespace lumi
