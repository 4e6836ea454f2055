#include "packedtoolbar.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QIcon>
#include <QImageReader>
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

// The pictures Qt's common style makes the extension icons of, read as the
// PNG files they are: the style's own reading asks every image format plugin
// whether it reads them, which loads each plugin at the first toolbar.  Null
// when the files are not there, for the style to make the icon itself.
QIcon readExtensionIcon(QStyle::StandardPixmap icon, bool rightToLeft) {
    const bool across = icon == QStyle::SP_ToolBarHorizontalExtensionButton;
    const QString stem = QStringLiteral(":/qt-project.org/styles/commonstyle/images/toolbar-ext-") +
                         (across ? (rightToLeft ? QStringLiteral("h-rtl-") : QStringLiteral("h-")) : QStringLiteral("v-"));
    static const int acrossSizes[] = {8, 16, 32}, downSizes[] = {5, 10, 20};
    QIcon made;
    for (const int size : across ? acrossSizes : downSizes) {
        QImageReader reader(stem + QString::number(size) + QStringLiteral(".png"), "png");
        reader.setAutoDetectImageFormat(false);
        const QImage picture = reader.read();
        if (picture.isNull()) return {};
        made.addPixmap(QPixmap::fromImage(picture));
    }
    return made;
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
        if (it == icons_.cend()) {
            // Fusion, the style of a desktop without a style of its own, takes them from the files.
            const bool fusion = qstrcmp(baseStyle()->metaObject()->className(), "QFusionStyle") == 0;
            QIcon made = fusion ? readExtensionIcon(icon, rightToLeft) : QIcon();
            if (made.isNull()) made = QProxyStyle::standardIcon(icon, option, widget);
            it = icons_.insert(key, made);
        }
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
