#pragma once

#include "database/database_uri.h"
#include "store/sql_rows.h"
#include "store/store.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QVariant>

#include <memory>

class ChangeListener;
class QSqlDatabase;

// The store of a venue with several desks: one PostgreSQL database (the
// tables of database/schema_migrations.cpp), reached through Qt SQL's QPSQL
// driver. The items and months it gives are the bytes the files store would
// hold for the same data (sql_rows.h), so every reader works on both.
//
// Every command is one transaction: it locks the rows of the items it
// changes (SELECT ... FOR UPDATE), renders them as settings content and
// checks them by the files store's own rules and words (item_commands.h),
// changes everything or nothing, and announces the change with NOTIFY in the
// same transaction. A checkout inserts the record (item and start text are
// unique: a use is billed once) and ends the use in one transaction.
//
// While the connection is lost, unavailableReason() says so, every command is
// refused with it and nothing is half-done; the store connects again by
// itself (each second), then emits availabilityChanged and changedElsewhere.
// changedElsewhere also follows another desk's NOTIFY. Listening and the
// attempts to connect again run on a thread of the store's own, so a server
// that does not answer never holds the thread the store was made on; that
// thread only connects again for the first command or read after the server
// is back.
//
// The commands and signals belong to the thread the store was made on;
// readItems, lookAtItems and the month reads may be called from any thread:
// each thread reads on a connection of its own.
class SqlStore : public Store {
    Q_OBJECT
public:
    // recordMonth: the month (yyyyMM) this desk's checkouts are filed under,
    // as the files store records into the month file of its start-up. desk:
    // the name this desk's uses and records carry.
    SqlStore(DatabaseUri uri, int recordMonth, QString desk, QObject *parent = nullptr);
    ~SqlStore() override;

    // Connects, brings the tables up to date and starts listening. On
    // failure the store stays unavailable and keeps trying by itself.
    Result open();

    QString placeName() const override;
    QString unavailableReason() const override;

    Result readItems(QByteArray &content) override;
    StableRead lookAtItems(const QByteArray &known) override;

    Result checkNewItem(const QString &name, const TariffTexts &tariff) override;
    Result addItem(const QString &name, const TariffTexts &tariff) override;
    Result modifyItem(const SeenItem &seen, const TariffTexts &tariff) override;
    Result removeItem(const SeenItem &seen) override;
    Result startTiming(const SeenItem &seen, const QByteArray &startTime) override;
    Result returnItemToIdle(const SeenItem &seen) override;
    Result switchItem(const SeenItem &source, const QByteArray &target) override;
    CheckoutOutcome checkOut(const SeenItem &seen, const HistoryRecord &record) override;

    // Ends, in one transaction, every running use that already has its record
    // (a files store imported in that state); the database itself never
    // leaves a command half-done.
    RecoveryReport recover() override;

    // "202507.WD" for every month that holds records, oldest first.
    QList<QByteArray> historyMonths() override;
    Result readHistoryMonth(const QByteArray &month, QByteArray &content) override;
    // The period summed by the server (GROUP BY over the typed columns) and
    // its kept lines, read in one snapshot; nullopt while the connection is
    // lost, on any failure, and when the sums come near the 64-bit range.
    std::optional<RecordTallies> tallyRecords(const TallyDays &days) override;

    // The reason commands are refused while the connection is lost.
    static QString connectionLostReason();

    // One command's transaction; public only for the helpers of the .cpp.
    class Transaction;

    // The statement that inserts rows records, and the values of one: month,
    // desk, raw line, the eleven texts, then the typed figures.
    static QString recordInsertStatement(int rows);
    static QList<QVariant> recordValues(int month, const QString &desk, const RecordRow &row);

private:
    QString connectionName() const;
    Result connection(QSqlDatabase &database);
    Result readItemsOn(QSqlDatabase &database, QByteArray &content);
    bool noteFailure(QSqlDatabase &database);
    // The statement prepared on the connection (kept prepared on the store's
    // own thread); null, with the server's reason, when it cannot be.
    std::shared_ptr<QSqlQuery> prepared(QSqlDatabase &database, const QString &statement, QString &error);
    void setUnavailable(const QString &reason);
    void closeOwnConnection();
    void tryToReconnect();
    void onChangeHeard(const QString &payload);

    const DatabaseUri m_uri;
    const int m_recordMonth;
    const QString m_desk;
    const QString m_instance;  // unique per object: names its connections, marks its NOTIFYs
    ChangeListener *m_listener = nullptr;  // lives on m_watcher
    QThread m_watcher;
    QTimer m_reconnect;
    quint64 m_answeredWhenLost = 0;  // the listener's answered checks when the loss was noted

    mutable QMutex m_mutex;
    QString m_unavailable;     // guarded by m_mutex
    QStringList m_connections; // guarded by m_mutex: every thread's connection name
    QHash<QString, std::shared_ptr<QSqlQuery>> m_prepared;  // the store's thread only
};
