#include "shell/window_program.hpp"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QMainWindow>
#include <QStyleFactory>
#include <QTranslator>

#include <filesystem>

#include "portal/browser_builds.hpp"
#include "shell/after_first_paint.hpp"
#include "shell/app.hpp"
#include "shell/qt_prompts.hpp"
#include "shell/termination_signals.hpp"
#include "shell/working_folder_lock.hpp"

namespace tavno {

namespace {

// The window comes back from the task bar and in front of the others, as far as the desktop
// lets a program take the focus. One already closed stays closed: the program is ending.
void bring_to_front(QWidget& window) {
    if (!window.isVisible()) return;
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.raise();
    window.activateWindow();
}

int refuse_second_start(const WorkingFolderLock& folder_lock) {
    // The first program's window first, so that the box comes up over it.
    folder_lock.ask_holder_to_raise();
    QtPrompts(nullptr).warning(
        QStringLiteral("이미 실행 중"),
        QStringLiteral("Tavno 자동화 GUI가 이 작업 폴더에서 이미 실행 중입니다.\n") +
            QDir::toNativeSeparators(folder_lock.folder()));
    return kExitWorkingFolderInUse;
}

}  // namespace

int run_window_program(QApplication& application) {
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion")))
        application.setStyle(style);
    // Qt's own dialogs and buttons speak Korean like the rest of the window, the box that refuses
    // a second start included.
    QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea));
    QTranslator qt_korean;
    if (qt_korean.load(QStringLiteral("qtbase_ko"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        application.installTranslator(&qt_korean);

    // Before anything reads the working folder: a program that does not hold it never takes the
    // live run journal of the one that does for an unfinished run.
    WorkingFolderLock folder_lock(QDir::currentPath());
    if (folder_lock.state() == WorkingFolderLock::State::held_elsewhere)
        return refuse_second_start(folder_lock);

    // From here on an end asked for from outside waits for the loop, which releases the browser.
    // A start refused above has nothing to release and ends at once on such a signal.
    TerminationSignals termination;
    // Through UTF-16: a narrow path means the ANSI code page on Windows.
    configure_driver_browsers_path(
        std::filesystem::path(QCoreApplication::applicationDirPath().toStdU16String()));
    QMainWindow root;
    // What a killed start left behind can wait until the window shows.
    after_first_paint(&root, &root, [] { remove_stale_browser_folders(); });

    App app(&root);
    if (folder_lock.state() == WorkingFolderLock::State::unavailable)
        app.enqueue_log(
            "작업 폴더 잠금 파일을 만들지 못함 (이 폴더에서 프로그램을 또 시작하면 막지 "
            "못합니다): " +
            QDir::toNativeSeparators(folder_lock.lock_file()).toStdString());
    QObject::connect(&folder_lock, &WorkingFolderLock::raise_requested, &root,
                     [&root] { bring_to_front(root); });
    QObject::connect(&termination, &TerminationSignals::requested, &root,
                     [&app] { app.close_without_asking(); });
    root.show();
    return application.exec();
}

}  // namespace tavno
