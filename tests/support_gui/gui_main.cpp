// gtest main for GUI tests: one offscreen QApplication for the whole binary,
// under a HOME and a temporary folder of its own so no test touches the real ones.
#include <gtest/gtest.h>

#include "ui/services/guarded_application.h"
#include "ui/services/theme.h"

#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    QTemporaryDir temp;
    qputenv("TEMP", temp.path().toUtf8());
    qunsetenv("APPDATA");
    qunsetenv("XDG_CONFIG_HOME");
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmoran"));
    QApplication::setOrganizationName(QStringLiteral("Tavirel_Lab"));
    apply_application_look(app);   // as the program starts
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
