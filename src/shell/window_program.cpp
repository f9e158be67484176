#include "shell/window_program.hpp"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMainWindow>
#include <QStyleFactory>
#include <QTranslator>

#include <filesystem>

#include "portal/browser_builds.hpp"
#include "shell/after_first_paint.hpp"
#include "shell/app.hpp"
#include "shell/termination_signals.hpp"

namespace tavno {

int run_window_program(QApplication& application) {
    // Taken before anything else, so that an end asked for from now on waits for the loop.
    TerminationSignals termination;
    // Through UTF-16: a narrow path means the ANSI code page on Windows.
    configure_driver_browsers_path(
        std::filesystem::path(QCoreApplication::applicationDirPath().toStdU16String()));
    QMainWindow root;
    // What a killed start left behind can wait until the window shows.
    after_first_paint(&root, &root, [] { remove_stale_browser_folders(); });
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion")))
        application.setStyle(style);

    // Qt's own dialogs and buttons speak Korean like the rest of the window.
    QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea));
    QTranslator qt_korean;
    if (qt_korean.load(QStringLiteral("qtbase_ko"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        application.installTranslator(&qt_korean);

    App app(&root);
    QObject::connect(&termination, &TerminationSignals::requested, &root,
                     [&app] { app.close_without_asking(); });
    root.show();
    return application.exec();
}

}  // namespace tavno
