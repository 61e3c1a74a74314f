#include "instance/single_instance.h"

#include "foundation/files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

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

// True for a folder only this user may enter: owned by them, no access for
// the group or others. A folder any user could write to would let them put a
// file or socket of their own under our names.
bool isPrivateFolder(const QString &folder)
{
#ifdef Q_OS_UNIX
    struct stat info {};
    return ::lstat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode)
            && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
#else
    return QFileInfo(folder).isDir();
#endif
}

// The user's private runtime folder: $XDG_RUNTIME_DIR (made by the login
// session, 0700), or the one Qt makes and checks when there is none
// (owned by the user and 0700). Empty when neither is private.
QString runtimeFolder()
{
    const QString session = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!session.isEmpty() && isPrivateFolder(session))
        return session;
    const QString own = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return !own.isEmpty() && isPrivateFolder(own) ? own : QString();
}

QString folderKey(const QByteArray &storageFolder)
{
    const QByteArray key = canonicalFolder(storageFolder).toUtf8();
    return QStringLiteral("Koravel-")
            + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32));
}

} // namespace

QString singleInstanceName(const QByteArray &storageFolder)
{
    const QString folder = runtimeFolder();
    const QString key = folderKey(storageFolder);
    // Without a private folder the name stays in the user's own socket
    // namespace of Qt (the temporary folder), as a last resort.
    return folder.isEmpty() ? key : QDir(folder).filePath(key);
}

SingleInstance::SingleInstance(const QByteArray &storageFolder, QObject *parent)
    : QObject(parent), m_name(singleInstanceName(storageFolder))
{
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Claim SingleInstance::claim()
{
    // The lock decides who is first; the socket alone cannot, since a dead
    // copy's socket file stays behind. Kept for the whole run, freed by the
    // kernel when this copy ends, however it ends. Without a private folder
    // there is no safe place for it: the start goes on, the store lock still
    // keeps writers apart.
    if (runtimeFolder().isEmpty())
        return Claim::First;
    switch (m_lock.take(m_name + QStringLiteral(".lock"), 0, 0600)) {
    case FileLock::Outcome::Held:
        break;
    case FileLock::Outcome::Busy:
        return askToShow(m_name) ? Claim::HandedOver : Claim::OtherRunning;
    case FileLock::Outcome::Failed:
        return Claim::First;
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
