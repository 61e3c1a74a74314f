#include "app/store_choice.h"

QString chosenStoreUri(const CommandLineRequest &request, const Preferences &preferences)
{
    if (!request.storeUri.isEmpty())
        return request.storeUri;
    // --data-dir names a folder of files: the database of the preferences
    // does not override what the operator just asked for.
    if (!request.dataFolder.isEmpty())
        return {};
    return preferences.storeUri;
}
