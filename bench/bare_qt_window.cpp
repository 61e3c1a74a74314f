// The floor for the program's start-up: an empty Qt main window of the same
// size, shown and left running. tools/bench-startup.sh compares the two.

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare Qt window"));
    window.resize(866, 604);
    window.show();
    return app.exec();
}
