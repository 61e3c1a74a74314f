#include "modules/desk_module.h"

namespace {

// A plain pointer, so that a registration running among the static
// initialisers of a program finds it set up already.
const DeskModule *g_deskModule = nullptr;

} // namespace

void provideDeskModule(const DeskModule *module)
{
    g_deskModule = module;
}

const DeskModule *providedDeskModule()
{
    return g_deskModule;
}
