// The pictures of the command toolbars on the started main window: each
// command shows an icon of our own, sharp at pixel ratio 2, and no two
// commands look alike.
#include "app_test_support.h"

#include "app/mainwindow.h"
#include "drawing/atlas.h"
#include "drawing/command_icons.h"
#include "editing/toolcommands.h"
#include "model/linemaps.h"
#include "platform/midiout.h"

#include <QAction>
#include <QCoreApplication>
#include <QPainter>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <map>
#include <set>

using namespace lumi;

namespace {

class CommandPictures : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        window = startedMainWindow(xdg);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        window.reset();
        setServices(nullptr);
    }

    // The keys of the three command toolbars, as the window built them.
    std::vector<int> commandKeys() const {
        std::vector<int> keys;
        for (int t = 0; t < 3; ++t)
            for (QAction* a : window->toolbar(t)->actions()) keys.push_back(a->objectName().mid(1).toInt());
        return keys;
    }

    QTemporaryDir xdg;
    std::unique_ptr<Form1> window;
};

QImage plain(const QImage& img) { return img.convertToFormat(QImage::Format_ARGB32_Premultiplied); }

QImage shown(const QIcon& icon, qreal dpr) { return plain(icon.pixmap(QSize(16, 16), dpr).toImage()); }

// The stand-in the buttons had: the key number in small grey figures.
QImage keyNumberPicture(int n) {
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(8);
    p.setFont(f);
    p.setPen(QColor(90, 90, 90));
    p.drawText(img.rect(), Qt::AlignCenter, QString::number(n));
    return img;
}

int inkPixels(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += qAlpha(img.pixel(x, y)) > 128;
    return n;
}

TEST_F(CommandPictures, EveryCommandButtonShowsItsOwnPictureAtBothRatios) {
    const std::vector<int> keys = commandKeys();
    ASSERT_EQ(keys.size(), 92u);
    QStyle* style = window->style();
    const QImage borrowed[] = {shown(style->standardIcon(QStyle::SP_DialogSaveButton), 1),
                               shown(style->standardIcon(QStyle::SP_DialogOpenButton), 1),
                               shown(style->standardIcon(QStyle::SP_MediaPlay), 1),
                               shown(style->standardIcon(QStyle::SP_MediaStop), 1),
                               shown(style->standardIcon(QStyle::SP_MediaPause), 1),
                               shown(style->standardIcon(QStyle::SP_ArrowBack), 1),
                               shown(style->standardIcon(QStyle::SP_ArrowForward), 1)};
    for (int n : keys) {
        if (n >= 30 && n <= 37) continue;  // the note digits
        const QIcon icon = window->toolButton(QStringLiteral("a%1").arg(n))->icon();
        ASSERT_FALSE(icon.isNull()) << n;
        const QImage one = shown(icon, 1);
        EXPECT_EQ(one, plain(CommandPicture(n, 1))) << n;
        EXPECT_GT(inkPixels(one), 12) << n;
        EXPECT_NE(one, plain(keyNumberPicture(n))) << n;
        for (const QImage& b : borrowed) EXPECT_NE(one, b) << n;
        // At ratio 2 the button gets the picture drawn at 32 x 32, not the 16 one enlarged.
        const QPixmap two = icon.pixmap(QSize(16, 16), 2);
        EXPECT_EQ(two.size(), QSize(32, 32)) << n;
        EXPECT_EQ(two.devicePixelRatio(), 2) << n;
        EXPECT_EQ(plain(two.toImage()), plain(CommandPicture(n, 2))) << n;
    }
    // The note buttons keep their digits, drawn in the middle at either ratio.
    for (int n = 30; n <= 37; ++n) {
        for (qreal dpr : {1.0, 2.0}) {
            const QImage digit = shown(window->toolButton(QStringLiteral("a%1").arg(n))->icon(), dpr);
            QRect ink;
            for (int y = 0; y < digit.height(); ++y)
                for (int x = 0; x < digit.width(); ++x)
                    if (qAlpha(digit.pixel(x, y)) > 128) ink |= QRect(x, y, 1, 1);
            ASSERT_FALSE(ink.isEmpty()) << n << " at " << dpr;
            EXPECT_LE(std::abs(ink.center().x() - digit.width() / 2), 2 * dpr) << n << " at " << dpr;
            EXPECT_LE(std::abs(ink.center().y() - digit.height() / 2), 2 * dpr) << n << " at " << dpr;
            EXPECT_GT(ink.height(), 7 * dpr) << n << " at " << dpr;
        }
    }
    // Every picture belongs to a button, and the palette keys keep their signs.
    for (int n : CommandPictureKeys()) EXPECT_NE(std::find(keys.begin(), keys.end(), n), keys.end()) << n;
    for (int n : {101, 121, 200, 340}) EXPECT_TRUE(CommandPicture(n).isNull()) << n;
    for (int n = 30; n <= 37; ++n) EXPECT_TRUE(CommandPicture(n).isNull()) << n;
}

// A drawn icon looks like the icon that held both ratios from the start, in
// every mode a button shows, and draws its 2x picture only when asked for it.
TEST_F(CommandPictures, ADrawnIconMakesItsHighDensityPictureWhenAskedAndLooksTheSame) {
    const std::vector<int>& keys = CommandPictureKeys();
    ASSERT_GT(keys.size(), 2u);
    for (int n : {keys.front(), keys[keys.size() / 2], keys.back()}) {
        std::vector<qreal> drawn;
        const QIcon lazy = DrawnIcon([&drawn, n](qreal dpr) {
            drawn.push_back(dpr);
            return CommandPicture(n, dpr);
        });
        QIcon both;
        for (qreal dpr : {1.0, 2.0}) both.addPixmap(QPixmap::fromImage(CommandPicture(n, dpr)));
        ASSERT_FALSE(both.isNull()) << n;
        for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected})
            EXPECT_EQ(plain(lazy.pixmap(QSize(16, 16), 1, mode).toImage()),
                      plain(both.pixmap(QSize(16, 16), 1, mode).toImage()))
                << n << " mode " << mode;
        EXPECT_EQ(drawn, std::vector<qreal>{1.0}) << n;
        for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
            const QPixmap two = lazy.pixmap(QSize(16, 16), 2, mode);
            EXPECT_EQ(two.size(), QSize(32, 32)) << n;
            EXPECT_EQ(two.devicePixelRatio(), 2) << n;
            EXPECT_EQ(plain(two.toImage()), plain(both.pixmap(QSize(16, 16), 2, mode).toImage())) << n << " mode " << mode;
        }
        EXPECT_EQ(drawn, (std::vector<qreal>{1.0, 2.0})) << n;
        // Painted on a 2x picture, the 2x drawing is used.
        QImage page(32, 32, QImage::Format_ARGB32_Premultiplied);
        page.setDevicePixelRatio(2);
        page.fill(Qt::transparent);
        QPainter p(&page);
        lazy.paint(&p, QRect(0, 0, 16, 16));
        p.end();
        EXPECT_EQ(plain(page), plain(CommandPicture(n, 2))) << n;
    }
}

TEST_F(CommandPictures, NoTwoCommandsLookAlike) {
    std::map<QByteArray, int> seen;
    auto unique = [&](const QImage& img, int key, qreal dpr) {
        const QImage p = plain(img);
        const QByteArray bytes(reinterpret_cast<const char*>(p.constBits()), static_cast<int>(p.sizeInBytes()));
        auto [it, fresh] = seen.emplace(bytes + QByteArray::number(dpr), key);
        EXPECT_TRUE(fresh) << "a" << key << " looks like a" << it->second << " at ratio " << dpr;
    };
    for (qreal dpr : {1.0, 2.0}) {
        for (int n : CommandPictureKeys()) unique(CommandPicture(n, dpr), n, dpr);
        unique(StopPicture(dpr), -3, dpr);
        for (int i = 0; i < NamedPictureKeys().size(); ++i)
            unique(NamedPicture(NamedPictureKeys()[i], dpr), -100 - i, dpr);
        // Nor like a note digit.
        for (int n = 30; n <= 37; ++n)
            unique(shown(window->toolButton(QStringLiteral("a%1").arg(n))->icon(), dpr), n, dpr);
    }
}

TEST_F(CommandPictures, TheCursorAndLineToolbarsShowPicturesOfTheirOwn) {
    QStringList keys;
    for (QToolBar* bar : {window->cursorToolbar(), window->lineToolbar()}) {
        ASSERT_NE(bar, nullptr);
        for (QAction* a : bar->actions()) {
            keys << a->objectName();
            const QImage one = shown(a->icon(), 1);
            EXPECT_EQ(one, plain(NamedPicture(a->objectName(), 1))) << a->objectName().toStdString();
            EXPECT_GT(inkPixels(one), 12) << a->objectName().toStdString();
            EXPECT_EQ(a->icon().pixmap(QSize(16, 16), 2).size(), QSize(32, 32)) << a->objectName().toStdString();
        }
    }
    // In keyboard entry the cursor toolbar shows all ten, none pushed into an overflow menu.
    window->show();
    window->toolButton(QStringLiteral("a20"))->trigger();
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->cursorToolbar()->isVisible());
    for (QAction* a : window->cursorToolbar()->actions()) {
        QWidget* w = window->cursorToolbar()->widgetForAction(a);
        ASSERT_NE(w, nullptr) << a->objectName().toStdString();
        EXPECT_TRUE(w->isVisible()) << a->objectName().toStdString();
    }
    window->toolButton(QStringLiteral("a20"))->trigger();
    keys.sort();
    QStringList named = NamedPictureKeys();
    named.sort();
    EXPECT_EQ(keys, named);
}

TEST_F(CommandPictures, ThePlayButtonShowsStopWhilePlaying) {
    Model& m = model();
    m.Settings[S::Tempo] = 60;
    fillSettingsRecord0FromSettings(true);
    for (int c = 4; c <= 12; c += 2) {
        ScoreCell& n = m.ScoreGrid(c, Row::Melody, 0);
        n.Code = CellCode::Note;
        n.Degree = 1;
        m.ScoreGrid(c, Row::FillCounter, 0).Code += 1;
    }
    QAction* play = window->toolButton(QStringLiteral("a3"));
    QImage whilePlaying;
    QTimer::singleShot(0, window.get(), [&] {
        whilePlaying = shown(play->icon(), 1);
        play->trigger();  // stops
    });
    play->trigger();
    EXPECT_EQ(whilePlaying, plain(StopPicture(1)));
    EXPECT_EQ(shown(play->icon(), 1), plain(CommandPicture(3, 1)));
    EXPECT_EQ(m.Settings.whole(S::PlayStarted), 0);
}

// The box of the dark pixels of a black-on-white picture, in its own pixels.
QRect inkBox(const QImage& img) {
    QRect ink;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 160) ink |= QRect(x, y, 1, 1);
    return ink;
}

// The common signs come from the glyph atlas, whose printed boxes are mostly
// empty: the button shows the glyph's ink as large as the button allows.
TEST_F(CommandPictures, TheCommonSignsFillTheirButtons) {
    for (int n = 101; n <= 120; ++n) {
        const int glyph = model().SymbolTables[n];
        const QRect box = drawing().GlyphAtlas[static_cast<size_t>(glyph)];
        QImage atlas = AtlasGlyphImage(box);
        const qreal dpr = atlas.devicePixelRatio();
        const QRect own = inkBox(atlas);
        ASSERT_FALSE(own.isEmpty()) << n;
        const QImage pic = window->toolButton(QStringLiteral("a%1").arg(n))->icon().pixmap(QSize(16, 16), 1).toImage();
        ASSERT_EQ(pic.size(), QSize(16, 16)) << n;
        const QRect ink = inkBox(pic);
        ASSERT_FALSE(ink.isEmpty()) << n;
        // A white pixel stays on every side.
        EXPECT_TRUE(QRect(1, 1, 14, 14).contains(ink)) << n;
        // The larger side reaches the fitted size, or the glyph's own size when that is smaller.
        const int ownLarger = static_cast<int>(std::max(own.width(), own.height()) / dpr);
        EXPECT_GE(std::max(ink.width(), ink.height()), std::min(ownLarger, 14) - 2)
            << n << ": the glyph's ink is " << own.width() / dpr << " x " << own.height() / dpr << ", the button's "
            << ink.width() << " x " << ink.height();
        // Centred.
        EXPECT_LE(std::abs(ink.center().x() - 7.5), 1.5) << n;
        EXPECT_LE(std::abs(ink.center().y() - 7.5), 1.5) << n;
    }
}

}  // namespace
