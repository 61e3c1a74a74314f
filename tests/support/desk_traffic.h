#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

class Store;
class QSqlDatabase;

// Desks at work on one store, for the tests of several desks and of desks
// killed in the middle of a command: an operator's random commands on the
// list as last read, a log of what each desk did and what the store answered,
// and a check of the logs against what the data holds afterwards.
//
// A use is known by its start text alone: every desk starts its uses at
// seconds of its own (deskStartTime), a switch keeps the start, so a start
// text names one use across items and desks.

// The items the desks work on: T00 .. T11, every one idle at first.
constexpr int kDeskItemCount = 12;
QByteArray deskItemName(int index);
// The settings content of the items as the desks first find them.
QByteArray deskItemsContent();

// The start text of the desk's nth use in a run where each desk's uses are
// numbered from `first` on: seconds of a May 2026 morning, each second
// taken by one desk and one command only.
QByteArray deskStartTime(qint64 first, int desk, int deskCount, int n);

// One command as a desk's log holds it. Verbs: S start, C checkout,
// W switch (to target), R return to idle, A add, M modify, D delete.
// outcome: "ok", a refusal's kind (see refusalKind), or empty when the desk
// was stopped before the store answered (the command was in flight).
struct DeskCommand {
    int desk = 0;
    char verb = 0;
    QByteArray item;
    QByteArray target;
    QByteArray start;  // the use's start text, for S, C, W and R
    QByteArray outcome;
    QString message;   // the store's words when it refused
};

// What the store answered, as a word for the log and the counts:
// "changed" (another desk came first: refusedAsChanged, a checkout's
// ChangedElsewhere), "exists" (an added name that another desk added first),
// "recorded" (a checkout whose use had its record already), "failed"
// (anything else: a fault here).
QByteArray refusalKind(const QString &message);

// One operator's commands at one desk, written to the log (a line before a
// command starts and one when the store answered, each with one write, so a
// desk killed in between leaves the command in flight). Every command acts on
// the list as the desk read it just before. commands < 0: until killed.
// Returns false, saying why, when the store cannot even be read.
struct DeskPlan {
    int desk = 0;
    int deskCount = 1;
    qint64 firstUse = 0;
    int commands = 0;
    quint32 seed = 0;
    QByteArray logPath;
};
bool runDeskCommands(Store &store, const DeskPlan &plan, QString &why);

// Every command of the logs, desk after desk, each in its order.
QList<DeskCommand> readDeskLogs(const QList<QByteArray> &logPaths);

// The uses the database holds: records and running uses by start text, each
// with the items it is on, and the running uses of each item.
struct HeldUses {
    QHash<QByteArray, QList<QByteArray>> recordedOn;  // start -> items of its records
    QHash<QByteArray, QList<QByteArray>> runningOn;   // start -> items running it
    QHash<QByteArray, int> runningPerItem;
    int records = 0;
};
HeldUses readHeldUses(QSqlDatabase &database);

// What is wrong between the logs and the data, a sentence each; empty when
// nothing is: no use recorded twice or both recorded and running, none lost
// (every checkout done has its record, every record a checkout done or in
// flight, every use started and not ended still runs), no item runs twice.
// A checkout in flight when its desk was stopped has its record and its item
// idle, or neither and the item still runs the same use (unless another
// command in flight names the use too).
QStringList faultsBetween(const QList<DeskCommand> &commands, const HeldUses &held);

// Counts for the report line: "ok" and every refusal kind, and commands in flight.
QMap<QByteArray, int> outcomeCounts(const QList<DeskCommand> &commands);

// ---- The desks as processes (the program koravel_sql_desk) -----------------

class QProcess;
class ScratchDatabase;

// Brings the scratch database's tables up to date and adds the desks' items
// (deskItemsContent); throws when it cannot.
void seedDeskDatabase(ScratchDatabase &database);

// A desk started on the database, its plan's log and the list it writes when
// told to; started and "ready" (or nullptr, saying why).
std::unique_ptr<QProcess> startDesk(const QString &program, const QString &uri, const DeskPlan &plan,
                                    const QByteArray &listPath, QString &why);
// Writes a line to the desk's input: go, or read the list and stop.
void tellDesk(QProcess &desk);
// Waits for the desk to say the word ("done") on its output.
bool waitForWord(QProcess &desk, const QByteArray &word, int milliseconds);

// Waits until the desk's log shows that it began its nth command (counted
// from 1). False after the time without that.
bool waitForCommandsBegun(const QByteArray &logPath, int n, int milliseconds);

// Waits until no session but the caller's is left on the connection's
// database: the server has finished, committed or rolled back, whatever the
// killed desks left in flight. False after the time without that.
bool waitForOtherSessionsToEnd(QSqlDatabase &database, int milliseconds);
