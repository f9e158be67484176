// Runs GUI tests on Qt's offscreen platform unless a display platform is asked for: one screen of
// a common desktop's size, and a settings folder of the run's own, so that the window's remembered
// place is never the developer's.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    const QTemporaryDir run_folder;
    qputenv("XDG_CONFIG_HOME", run_folder.filePath(QStringLiteral("config")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        const QString screens = run_folder.filePath(QStringLiteral("screens.json"));
        QFile file(screens);
        if (!file.open(QIODevice::WriteOnly)) return 1;
        file.write(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1920,
                       "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96}]})");
        file.close();
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens).toLocal8Bit());
    }
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
