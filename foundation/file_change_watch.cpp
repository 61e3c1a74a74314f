#include "foundation/file_change_watch.h"

#include "foundation/files.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

FileChangeWatch::FileChangeWatch(const QByteArray &path, QObject *parent)
    : QObject(parent), m_filePath(platformPath(path)), m_watcher(new QFileSystemWatcher(this))
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &FileChangeWatch::changed);
    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (QFileInfo(folder).isDir())
        m_watcher->addPath(folder);
    watchFile();
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &FileChangeWatch::noteChange);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &FileChangeWatch::noteChange);
}

void FileChangeWatch::watchFile()
{
    // A file replaced by a rename is a new file: the watch on the old one
    // ends with it and has to be set on the new one.
    if (!m_watcher->files().contains(m_filePath) && QFileInfo(m_filePath).isFile())
        m_watcher->addPath(m_filePath);
}

void FileChangeWatch::checkAgainLater()
{
    if (!m_settle.isActive())
        m_settle.start();
}

void FileChangeWatch::noteChange()
{
    watchFile();
    // Not restarted by later changes: a program that keeps writing is still
    // looked at every kSettleMs.
    checkAgainLater();
}
