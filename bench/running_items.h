#pragma once

// Helpers of the benchmarks that drive the main window: the application and
// a storage folder full of running items.

#include "foundation/codepage.h"
#include "foundation/datetime.h"
#include "foundation/datetime_format.h"
#include "foundation/files.h"
#include "foundation/storage_paths.h"
#include "widgets/ui_fonts.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace bench {

inline const DateTime kNow = *dateTimeFromFields({2025, 7, 4, 20, 0, 0});

// The application, made on first use, without a display.
inline QApplication &application()
{
    static int argc = 1;
    static char name[] = "koravel_bench";
    static char *argv[] = {name, nullptr};
    static const bool offscreen = qputenv("QT_QPA_PLATFORM", "offscreen");
    (void)offscreen;
    static QApplication app(argc, argv);
    static const bool fonts = (installFontSubstitutions(), true);
    (void)fonts;
    return app;
}

// The start time of running item i: different for each.
inline QByteArray runningStartOf(int i)
{
    return startTimeText(kNow - (i * 37 + 50) / 1440.0);
}

// The settings file of `count` running items "Item0"... started at
// different times.
inline QByteArray runningItemsContent(int count)
{
    QByteArray content;
    for (int i = 0; i < count; ++i) {
        const QByteArray start = runningStartOf(i);
        content += "[Item" + QByteArray::number(i) + "]\r\n";
        content += gbkFromUtf8("初始时段=240\r\n初始费用=70\r\n最小单位=30\r\n超时单价=20\r\n");
        content += gbkFromUtf8("状态=使用中\r\n开始时间=") + start + "\r\n";
    }
    return content;
}

// A storage folder whose settings file holds `count` running items.
class RunningItems {
public:
    explicit RunningItems(int count)
    {
        const QByteArray folder = unicodeToGbk(m_dir.path()) + kPathSeparator;
        startUpIn(folder, kNow);
        rewrite(count);
    }

    // Puts `count` running items into the settings file again.
    static void rewrite(int count)
    {
        const QByteArray content = runningItemsContent(count);
        QFile file(platformPath(storagePaths().settingsFilePath));
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            std::abort();
    }

private:
    QTemporaryDir m_dir;
};

} // namespace bench
