#include <QApplication>
#include <QMainWindow>
#include <QStyleFactory>

#include "shell/app.hpp"
#include "shell/browser_folder.hpp"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    tavno::_configure_driver_browsers_path(
        QCoreApplication::applicationDirPath().toStdString());
    QMainWindow root;
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) application.setStyle(style);

    tavno::App app(&root);
    root.show();
    return application.exec();
}
