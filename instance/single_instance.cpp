#include "instance/single_instance.h"

#include "foundation/files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

namespace {

const QByteArray kShowRequest("show\n");
constexpr int kAnswerMilliseconds = 3000;

QString canonicalFolder(const QByteArray &storageFolder)
{
    const QString folder = storageFolder.isEmpty() ? QDir::currentPath() : platformPath(storageFolder);
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool askToShow(const QString &name)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kAnswerMilliseconds))
        return false;
    socket.write(kShowRequest);
    if (!socket.waitForBytesWritten(kAnswerMilliseconds))
        return false;
    socket.disconnectFromServer();
    return true;
}

} // namespace

QString singleInstanceName(const QByteArray &storageFolder)
{
    // The user is part of the name: socket names share one namespace on the
    // machine, and each user's copy guards their own view of the folder.
    const QByteArray key = canonicalFolder(storageFolder).toUtf8() + '\n'
            + QDir::homePath().toUtf8();
    return QStringLiteral("Koravel-")
            + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32));
}

SingleInstance::SingleInstance(const QByteArray &storageFolder, QObject *parent)
    : QObject(parent), m_name(singleInstanceName(storageFolder))
{
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Claim SingleInstance::claim()
{
    // The lock decides who is first; the socket alone cannot, since a dead
    // copy's socket file stays behind.
    m_lock = std::make_unique<QLockFile>(QDir::temp().filePath(m_name + QStringLiteral(".lock")));
    m_lock->setStaleLockTime(0);  // held for the whole run: only a dead holder is stale
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        return askToShow(m_name) ? Claim::HandedOver : Claim::OtherRunning;
    }
    QLocalServer::removeServer(m_name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    m_server->listen(m_name);
    return Claim::First;
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        const auto readRequest = [this, socket] {
            if (socket->canReadLine() && socket->readLine() == kShowRequest)
                emit activationRequested();
        };
        connect(socket, &QLocalSocket::readyRead, this, readRequest);
        readRequest();  // the request may have come with the connection
    }
}
