#include "widgets/app_icon.h"

// Resources of a static library are only linked in when referenced.
static void initAppIconResources()
{
    Q_INIT_RESOURCE(app_icon);
}

QIcon appIcon()
{
    initAppIconResources();
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/desktop/icons/%1.png").arg(size), QSize(size, size));
    return icon;
}

QIcon sharpIcon(const QString &path)
{
    QIcon icon(path);
    // Qt looks for the larger drawing by itself only when a screen of high
    // pixel density is present at the moment the icon is made.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        icon.addFile(path.left(dot) + QStringLiteral("@2x") + path.mid(dot));
    return icon;
}
