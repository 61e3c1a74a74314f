#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

// One running copy of the program per storage folder. The first copy claims
// the folder and listens on a local socket named after it; a later copy on
// the same folder finds the claim, asks the running copy to show itself and
// is told not to go on. Copies on different folders never meet.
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
    // Claims the folder. A claim left by a copy that has died is taken over.
    Claim claim();

signals:
    // A later copy on the same folder asked this one to show itself.
    void activationRequested();

private:
    void acceptConnections();

    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};

// The local socket name for the storage folder: the same for every spelling
// of the folder's path (resolved to its canonical form), different for
// different folders and users.
QString singleInstanceName(const QByteArray &storageFolder);
