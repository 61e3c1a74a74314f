#include "app/desk_module_loader.h"

#include "widgets/prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

QString deskModulePath()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath()
                           + QStringLiteral("/" KORAVEL_DESK_MODULE_FROM_PROGRAM "/" KORAVEL_DESK_MODULE_FILE));
}

Result loadDeskModule(const QString &path, const DeskModule *&module)
{
    const auto failure = [&path](const QString &reason) {
        return Result::failure(QStringLiteral("程序文件不完整，无法载入“%1”（%2）。请重新安装 Koravel。")
                                       .arg(QDir::toNativeSeparators(path), reason));
    };
    // Said plainly: the loader's own report of a missing file names a few
    // other names it tried as well.
    if (!QFileInfo::exists(path))
        return failure(QStringLiteral("文件不存在"));
    QLibrary library(path);
    // A module that does not fit the program fails here, not halfway through
    // opening a window.
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library.load())
        return failure(library.errorString());
    // The library stays loaded when `library` goes: its windows outlive this call.
    const auto entry = reinterpret_cast<DeskModuleEntry>(library.resolve(kDeskModuleEntryName));
    if (!entry)
        return failure(library.errorString());
    module = entry();
    return Result::success();
}

Result deskModule(const DeskModule *&module)
{
    if (!providedDeskModule()) {
        const DeskModule *loaded = nullptr;
        if (Result result = loadDeskModule(deskModulePath(), loaded); !result)
            return result;
        provideDeskModule(loaded);
    }
    module = providedDeskModule();
    return Result::success();
}

const DeskModule *deskModuleFor(const QString &failedCommand, const QString &caption, QWidget *owner)
{
    const DeskModule *module = nullptr;
    const Result found = deskModule(module);
    if (!found) {
        warningBox(failedCommand + QStringLiteral("：") + found.message(), caption, owner);
        return nullptr;
    }
    return module;
}
