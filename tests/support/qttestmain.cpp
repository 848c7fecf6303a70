#include <gtest/gtest.h>

#if defined(MOVARIN_TEST_WIDGETS)
#include <QApplication>
using TestApplication = QApplication;
#elif defined(MOVARIN_TEST_GUI)
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

// Tests run against real Qt objects; Gui and Widget tests offscreen unless a platform is chosen.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
