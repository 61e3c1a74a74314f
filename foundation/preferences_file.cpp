#include "foundation/preferences_file.h"

// QSettings picks the user's configuration folder (XDG_CONFIG_HOME) itself;
// the INI format is written as UTF-8 and replaced atomically on sync().
QSettings openPreferencesFile()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Koravel"),
                     QStringLiteral("Koravel"));
}

QString preferencesFilePath()
{
    return openPreferencesFile().fileName();
}
