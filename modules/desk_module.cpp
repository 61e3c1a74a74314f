#include "modules/desk_module.h"

#include "widgets/prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace {

// Set by provideDeskModule or by the first successful load. A plain pointer,
// so that a registration running among the static initialisers of a program
// finds it set up already.
const DeskModule *g_deskModule = nullptr;

} // namespace

void provideDeskModule(const DeskModule *module)
{
    g_deskModule = module;
}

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
    if (!g_deskModule) {
        const DeskModule *loaded = nullptr;
        if (Result result = loadDeskModule(deskModulePath(), loaded); !result)
            return result;
        g_deskModule = loaded;
    }
    module = g_deskModule;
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
