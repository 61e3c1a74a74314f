#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

class QFileSystemWatcher;

// Tells when a file may have been changed by anyone, this program included:
// watches the file and its folder (an atomic replace makes a new file, which
// only the folder sees) and reports a burst of changes once, shortly after
// its first change. The file may be missing or appear later. Whether the
// content really changed is for the receiver to find out.
class FileChangeWatch : public QObject {
    Q_OBJECT
public:
    explicit FileChangeWatch(const QByteArray &path, QObject *parent = nullptr);

    // Reports changed() again after kSettleMs, for a receiver that found
    // the file still being written.
    void checkAgainLater();

    // How long after the first change of a burst changed() comes: long
    // enough for a file written in one go to be quiet (see readStableFile).
    static constexpr int kSettleMs = 300;

signals:
    void changed();

private:
    void watchFile();
    void noteChange();

    QString m_filePath;
    QFileSystemWatcher *m_watcher;
    QTimer m_settle;
};
