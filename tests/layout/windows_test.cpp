// `lumitool window NAME OUT.png` draws every registered window without
// waiting on a modal loop.
#include "layout_test_support.h"

#include <QImage>

TEST_F(LayoutTest, EveryRegisteredWindowDrawsAPicture) {
    const ToolRun list = tool({"window", "list"});
    ASSERT_EQ(list.exitCode, 0);
    const QStringList names = QString::fromUtf8(list.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const char* expected : {"Form1", "OpenDlg", "Formbanquan", "Form3", "form6", "Form9", "设置跳转", "Form10",
                                 "Form8", "Sezi2", "SeZiWindow", "printshow", "行设置Dialog", "小节号风格", "音色标记",
                                 "指定页码"})
        EXPECT_TRUE(names.contains(QString::fromUtf8(expected))) << expected;
    for (const QString& name : names) {
        const QString png = path(QStringLiteral("w.png"));
        const ToolRun r = tool({"window", name, png});
        ASSERT_EQ(r.exitCode, 0) << name.toStdString() << r.err.toStdString();
        const QImage img(png);
        ASSERT_FALSE(img.isNull()) << name.toStdString();
        // The MIDI receiver only hosts the input; it has nothing to show.
        if (name == QLatin1String("NEWmidiin")) continue;
        // Not one flat colour: captions and controls are drawn.
        const QRgb first = img.pixel(0, 0);
        bool varied = false;
        for (int y = 0; y < img.height() && !varied; y += 2)
            for (int x = 0; x < img.width() && !varied; x += 2) varied = img.pixel(x, y) != first;
        EXPECT_TRUE(varied) << name.toStdString();
    }
}
