#include <QCoreApplication>
#if defined(LUMI_TEST_WIDGETS)
#include <QApplication>
#elif defined(LUMI_TEST_GUI)
#include <QGuiApplication>
#endif
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/files.h"

// Every test binary runs with its program folder in a fresh temporary folder,
// so no test reads or writes the user's own settings.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
#if defined(LUMI_TEST_WIDGETS)
    QApplication app(argc, argv);
#elif defined(LUMI_TEST_GUI)
    QGuiApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    QTemporaryDir home;
    lumi::setProgramFolderForTesting(home.path());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
