// The floors for the program's start-up and idle cost, which
// tools/bench-startup.sh compares it with: an empty Qt main window of the
// same size, shown and left running.
//   --with-text      also shows one line of Chinese in the program's font,
//                    which costs the font set-up every Chinese window pays;
//   --read-each-second FILE
//                    also reads FILE whole once a second, the least the live
//                    list must do to notice another program's change.

#include "widgets/ui_fonts.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare Qt window"));
    window.resize(866, 604);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.contains(QStringLiteral("--with-text"))) {
        installFontSubstitutions();
        auto *label = new QLabel(QString::fromUtf8("增加项目 刷新列表 项目名称 状态 开始时间 已用时间 费用"), &window);
        label->setFont(uiFont(12));
        window.setCentralWidget(label);
    }
    QTimer reads;
    const qsizetype readOption = arguments.indexOf(QStringLiteral("--read-each-second"));
    if (readOption >= 0 && readOption + 1 < arguments.size()) {
        const QString path = arguments[readOption + 1];
        QObject::connect(&reads, &QTimer::timeout, [path] {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                (void)file.readAll();
        });
        reads.start(1000);
    }
    window.show();
    return app.exec();
}
