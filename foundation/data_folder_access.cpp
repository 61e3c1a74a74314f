#include "foundation/data_folder_access.h"

#include "foundation/codepage.h"
#include "foundation/files.h"

#include <QFile>
#include <QFileInfo>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

bool folderTakesNewFiles(const QByteArray &folder)
{
    const QString path = platformPath(folder.isEmpty() ? QByteArrayLiteral(".") : folder);
#ifdef _WIN32
    return QFileInfo(path).isWritable();
#else
    // The effective user, as the writes will be checked; access() would ask
    // for the real one. A read-only mount answers EROFS here too.
    return faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK | X_OK, AT_EACCESS) == 0;
#endif
}

} // namespace

bool dataFolderTakesWrites(const StoragePaths &paths)
{
    if (!folderTakesNewFiles(directoryOfPath(paths.settingsFilePath)))
        return false;
    const QByteArray history = directoryOfPath(paths.historyFilePath);
    // A history folder that is missing is made by the first checkout, in
    // the folder just checked.
    return !QFileInfo::exists(platformPath(history)) || folderTakesNewFiles(history);
}

QString readOnlyDataFolderMessage(const QByteArray &folder)
{
    return QStringLiteral("数据文件夹 %1 不能写入（只读）。\n"
                          "在它可以写入之前，什么都不能记录：开始计时、结账、切换、增加、修改和删除项目都会失败。"
                          "列表和历史记录仍可查看。")
            .arg(gbkToUnicode(folder));
}

QString readOnlyDataFolderNote()
{
    return QStringLiteral("数据文件夹只读：不能记录");
}
