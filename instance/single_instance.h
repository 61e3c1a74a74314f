#pragma once

#include "foundation/file_lock.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QLocalServer;

// One running copy of the program per storage folder and user. The first copy
// claims the folder and listens on a local socket named after it; a later copy
// on the same folder finds the claim, asks the running copy to show itself and
// is told not to go on. Copies on different folders never meet.
//
// The claim (a kernel lock on a file, freed when its holder ends) and the
// socket live in the user's private runtime folder ($XDG_RUNTIME_DIR, or a
// folder of the user's own that only they may enter), so no other user can
// stop a start by leaving a file under the claim's name. This is a
// convenience for the operator, not what keeps two writers apart: the store
// lock does that, across users and computers.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // storageFolder: the folder of the settings file in use.
    explicit SingleInstance(const QByteArray &storageFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    enum class Claim {
        First,         // this copy runs on the folder and listens for later ones
        HandedOver,    // another copy runs there and was asked to show itself
        OtherRunning,  // another copy runs there but did not answer
    };
    // Claims the folder. A claim left by a copy that has died is taken over,
    // and so is a file left under the claim's name without a live holder. A
    // runtime folder that cannot be had does not stop the start (First).
    Claim claim();

signals:
    // A later copy on the same folder asked this one to show itself.
    void activationRequested();

private:
    void acceptConnections();

    QString m_name;
    FileLock m_lock;
    QLocalServer *m_server = nullptr;
};

// The local socket of the storage folder, a path in the user's runtime
// folder: the same for every spelling of the folder's path (resolved to its
// canonical form), different for different folders. Only the folder makes the
// name; each user's runtime folder keeps their copies apart. The claim's lock
// file is this path + ".lock".
QString singleInstanceName(const QByteArray &storageFolder);
