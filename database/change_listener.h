#pragma once

#include "database/database_uri.h"
#include "foundation/result.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>

class QSqlDriver;

// The notification channel on which the shared store's commands announce a
// change (NOTIFY in the command's transaction; the payload says who).
inline constexpr char kChangeChannel[] = "koravel_changes";

// Hears the notifications other connections send on a channel, on a
// connection of its own (Qt's driver delivers them through the event loop of
// the thread that made the listener, which must have one). It checks that
// connection at every interval; when it is gone it says so, connects again
// at each later check and, once back, subscribes again: a server forgets a
// connection's subscriptions with it, and what was sent in between is lost,
// so reconnected() tells the owner to reload.
//
// A check waits for the server up to the URI's connect_timeout (5 seconds
// when it names none, rather than the client library's unbounded wait); an
// owner whose thread must never wait that long moves the listener to a
// thread of its own before start() (its timer moves with it).
class ChangeListener : public QObject {
    Q_OBJECT
public:
    ChangeListener(DatabaseUri uri, QString channel, QObject *parent = nullptr);
    ~ChangeListener() override;
    ChangeListener(const ChangeListener &) = delete;
    ChangeListener &operator=(const ChangeListener &) = delete;

    // Connects and subscribes. The checks go on also after a failure, so the
    // listener connects by itself once the server is there.
    Result start(std::chrono::milliseconds checkInterval = std::chrono::seconds(1));

    // True while connected and subscribed. May be asked from any thread.
    bool isListening() const { return m_listening.load(); }
    // How many times the listener has found the server answering (a check
    // or a connection made): grows while the server is there. May be asked
    // from any thread, so that an owner on another thread can tell whether
    // the server has answered since a moment it noted, without a connection
    // attempt of its own.
    quint64 answeredChecks() const { return m_answeredChecks.load(); }

signals:
    // A notification on the channel from another connection.
    void notified(const QString &payload);
    // The connection broke (or could not be made); reason in Chinese.
    void connectionLost(const QString &reason);
    // Connected and subscribed again after connectionLost.
    void reconnected();

private:
    Result connectAndSubscribe();
    void checkConnection();
    void dropConnection();
    void receive(const QString &name, int source, const QString &payload);

    DatabaseUri m_uri;
    QString m_channel;
    QString m_connectionName;
    QTimer m_checks{this};
    std::atomic<bool> m_listening = false;
    std::atomic<quint64> m_answeredChecks = 0;
    bool m_lost = false;
};
