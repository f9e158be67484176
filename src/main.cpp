#include <QApplication>
#include <QMainWindow>
#include <QStyleFactory>

#include "shell/app.hpp"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow root;
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) application.setStyle(style);

    tavno::App app(&root);
    root.show();
    return application.exec();
}
