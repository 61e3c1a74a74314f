#include "app/application.h"

#include "foundation/codepage.h"
#include "foundation/storage_paths.h"
#include "instance/single_instance.h"
#include "items/store_recovery.h"
#include "mainwindow/main_window.h"
#include "mainwindow/ui_fonts.h"

#include <QApplication>
#include <QMessageBox>

namespace {

const QString kProgramTitle = QStringLiteral("Koravel");

// False when another copy already runs on the folder; the operator has been
// told, and that copy asked to come to the front.
bool claimStorageFolder(SingleInstance &instance, const QByteArray &folder)
{
    const QString shown = gbkToUnicode(folder);
    switch (instance.claim()) {
    case SingleInstance::Claim::First:
        return true;
    case SingleInstance::Claim::HandedOver:
        QMessageBox::information(nullptr, kProgramTitle,
                                 QStringLiteral("程序已经在运行（数据文件夹 %1），已切换到正在运行的窗口。")
                                         .arg(shown));
        return false;
    case SingleInstance::Claim::OtherRunning:
        break;
    }
    QMessageBox::warning(nullptr, kProgramTitle,
                         QStringLiteral("程序已经在运行（数据文件夹 %1），但没有响应。"
                                        "请切换到正在运行的窗口，或等它关闭后再启动。")
                                 .arg(shown));
    return false;
}

void bringToFront(QWidget &window)
{
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace

int runApplication(int argc, char *argv[])
{
    QApplication app(argc, argv);
    installFontSubstitutions();
    // The storage paths are fixed before any window can read them.
    startUp();
    const QByteArray folder = directoryOfPath(storagePaths().settingsFilePath);
    SingleInstance instance(folder);
    if (!claimStorageFolder(instance, folder))
        return 0;
    // Before the list is read: it then shows the finished checkouts as idle.
    const QString recovered = recoveryMessage(
            recoverStore(storagePaths().settingsFilePath, storagePaths().historyFilePath));
    MainWindow window;
    QObject::connect(&instance, &SingleInstance::activationRequested, &window,
                     [&window] { bringToFront(window); });
    window.show();
    if (!recovered.isEmpty())
        QMessageBox::information(&window, window.windowTitle(), recovered);
    return app.exec();
}
