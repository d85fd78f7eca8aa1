// The start-up benchmark's baseline: a bare QMainWindow of the main
// window's size, shown at once.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("bare"));
    w.resize(1024, 700);
    w.show();
    return QApplication::exec();
}
