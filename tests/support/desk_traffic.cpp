/*
 * Drives random operator traffic against a Store and then checks what it left behind.
 * runDeskCommands loops over these steps: it reads the item list, lets chooseCommand pick a verb
 * and an item from that snapshot and wrap the store call in a closure, and appends a begin line to
 * the log before the call and an end line after it. readDeskLogs parses those logs back into
 * DeskCommand values, and readHeldUses reads the records and open uses from the database.
 * faultsBetween groups both sets by start text and flags uses that are lost, duplicated or
 * contradictory. The remaining functions start desk processes, talk to them over stdin and stdout,
 * and poll the database or a log until a condition holds or time runs out.
 */
#include "tests/support/desk_traffic.h"

#include "billing/bill.h"
#include "database/schema_migrations.h"
#include "foundation/codepage.h"
#include "foundation/datetime.h"
#include "foundation/datetime_format.h"
#include "foundation/ini.h"
#include "foundation/stored_texts.h"
#include "store/files_transfer.h"
#include "store/item_commands.h"
#include "store/sql_rows.h"
#include "store/sql_store.h"
#include "store/store.h"
#include "tests/support/test_database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <chrono>
#include <functional>
#include <random>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

// deskItemsContent gives even-indexed items tariff A and odd ones tariff B; adds and modifies pick
// either at random.
const TariffTexts kTariffA{"60", "10", "15", "20"};
const TariffTexts kTariffB{"120", "50", "15", "40"};

// A log line's fields are separated by '|'; start texts hold a space.
constexpr char kSeparator = '|';

// Collects, in index order, the desk items on the list whose status is the idle text; these are
// the switch targets. Items missing from the list are skipped, so the result can be empty.
QList<QByteArray> idleItemsIn(const IniSnapshot &list)
{
    QList<QByteArray> idle;
    for (int i = 0; i < kDeskItemCount; ++i) {
        const QByteArray name = deskItemName(i);
        if (list.hasSection(name) && list.value(name, storedtext::kStatusKey) == storedtext::kIdle)
            idle.append(name);
    }
    return idle;
}

// A command chosen on the list, ready to run: its log line and the call.
struct Chosen {
    DeskCommand command;
    std::function<QByteArray(QString &message)> run;  // the outcome's word
};

// On success only the word is returned and the message is left as it was. On refusal the message
// is copied out and classified by refusalKind.
QByteArray outcomeOf(const Result &result, QString &message)
{
    if (result)
        return "ok";
    message = result.message();
    return refusalKind(message);
}

// A checkout reports a step rather than a Result, so its word comes from the step, and the message
// is copied even when the step is Done. Any unlisted step becomes "failed", which faultsBetween
// reports as a fault.
QByteArray checkoutOutcomeOf(const CheckoutOutcome &outcome, QString &message)
{
    message = outcome.message;
    switch (outcome.step) {
    case CheckoutStep::Done:
        return "ok";
    case CheckoutStep::ChangedElsewhere:
        return "changed";
    case CheckoutStep::AlreadyRecorded:
        return "recorded";
    default:
        return "failed";
    }
}

// What an operator does next, on the list as read: mostly the commands of a
// use (start, checkout, switch), now and then the others.
Chosen chooseCommand(Store &store, const IniSnapshot &list, const DeskPlan &plan, int n,
                     std::mt19937 &random)
{
    // chance(p) holds when random() % 100, a value from 0 to 99, is below p; for example
    // chance(60) holds for 0 to 59.
    const auto chance = [&](int percent) { return int(random() % 100) < percent; };
    // The item is drawn from all twelve names whether or not it is on the list; a missing one
    // leads to an add.
    const QByteArray name = deskItemName(int(random() % kDeskItemCount));
    const SeenItem seen = seenItemIn(list, name);
    Chosen chosen;
    DeskCommand &c = chosen.command;
    c.desk = plan.desk;
    c.item = name;
    // C, W and R keep the start seen on the list so the log names the use they move. S replaces it
    // with a fresh start, and A, M and D clear it, so faultsBetween tracks only commands tied to a
    // use.
    c.start = seen.startTime;
    if (!list.hasSection(name)) {
        c.verb = 'A';
        c.start.clear();
        const TariffTexts tariff = chance(50) ? kTariffA : kTariffB;
        // Each closure captures the store by reference and everything else by value, because it
        // runs later in runDeskCommands, after this function's locals are gone.
        chosen.run = [&store, name, tariff](QString &m) {
            return outcomeOf(store.addItem(gbkToUnicode(name), tariff), m);
        };
    } else if (seen.status == storedtext::kInUse) {
        const QList<QByteArray> idle = idleItemsIn(list);
        // For an in-use item, a checkout happens 60% of the time, or always when there is no idle
        // item to switch to. Of the remaining 40%, a switch takes 75% and a return 25%, which is
        // 30% and 10% overall.
        if (chance(60) || idle.isEmpty()) {
            c.verb = 'C';
            // The checkout window's bill: 1 h 30 min after the start.
            const HistoryRecord bill = computeBill(name, readStoredBillTexts(list, name),
                                                   textToDateTime(seen.startTime) + 1.5 / 24);
            chosen.run = [&store, seen, bill](QString &m) { return checkoutOutcomeOf(store.checkOut(seen, bill), m); };
        } else if (chance(75)) {
            c.verb = 'W';
            // idle is non-empty here, since the empty case went to checkout above, so the modulo
            // never divides by zero.
            c.target = idle[int(random() % idle.size())];
            chosen.run = [&store, seen, target = c.target](QString &m) {
                return outcomeOf(store.switchItem(seen, target), m);
            };
        } else {
            c.verb = 'R';
            chosen.run = [&store, seen](QString &m) { return outcomeOf(store.returnItemToIdle(seen), m); };
        }
    } else if (chance(85)) {
        c.verb = 'S';
        // This start text is unique to this desk and command number, so across all logs a start
        // text names one use.
        c.start = deskStartTime(plan.firstUse, plan.desk, plan.deskCount, n);
        chosen.run = [&store, seen, start = c.start](QString &m) {
            return outcomeOf(store.startTiming(seen, start), m);
        };
    } else if (chance(60)) {
        c.verb = 'M';
        c.start.clear();
        const TariffTexts tariff = chance(50) ? kTariffA : kTariffB;
        chosen.run = [&store, seen, tariff](QString &m) { return outcomeOf(store.modifyItem(seen, tariff), m); };
    } else {
        c.verb = 'D';
        c.start.clear();
        chosen.run = [&store, seen](QString &m) { return outcomeOf(store.removeItem(seen), m); };
    }
    return chosen;
}

// Builds "B|verb|item|target|start\n". Empty fields keep their separators, so every begin line has
// exactly the five fields that readDeskLogs requires; for example, adding T03 gives "B|A|T03||\n".
QByteArray beginLine(const DeskCommand &c)
{
    return "B" + QByteArray(1, kSeparator) + c.verb + kSeparator + c.item + kSeparator + c.target
            + kSeparator + c.start + '\n';
}

// Each line goes out in a single write, and the result is true only if the whole line was written.
// A desk killed between the two lines of a command therefore leaves a whole begin line and no end
// line.
bool writeLine(int file, const QByteArray &line)
{
    return ::write(file, line.constData(), size_t(line.size())) == line.size();
}

// Text for fault messages: desk 1 switching T03 to T07 on start S reads "desk 1 W T03→T07 [S]".
QString describe(const DeskCommand &c)
{
    return QStringLiteral("desk %1 %2 %3%4%5")
            .arg(c.desk)
            .arg(QLatin1Char(c.verb))
            .arg(QString::fromLatin1(c.item),
                 c.target.isEmpty() ? QString() : QStringLiteral("→") + QString::fromLatin1(c.target),
                 c.start.isEmpty() ? QString() : QStringLiteral(" [%1]").arg(QString::fromLatin1(c.start)));
}

// What the logs say of one use (start text).
struct UseStory {
    // Starts answered "ok".
    int started = 0;
    // Starts with no answer; these may or may not have reached the store.
    int startInFlight = 0;
    int checkedOut = 0;            // checkouts done ("ok")
    int alreadyRecorded = 0;       // checkouts that found the record there
    // Items of the checkouts answered "ok", compared later with the item of the use's record.
    QList<QByteArray> checkedOutOn;
    // Returns answered "ok".
    int returned = 0;
    QList<const DeskCommand *> inFlight;  // every command in flight naming the use
    int moves = 0;  // checkouts, switches and returns done or in flight
};

} // namespace

// Zero-padded to two digits: index 3 gives T03 and index 11 gives T11.
QByteArray deskItemName(int index)
{
    return 'T' + QByteArray::number(index).rightJustified(2, '0');
}

// An INI text with CRLF line ends and one section per item. Even indices get tariff A, odd ones
// tariff B, and each item starts idle with the no-start text.
QByteArray deskItemsContent()
{
    QByteArray content;
    for (int i = 0; i < kDeskItemCount; ++i) {
        const TariffTexts &t = i % 2 ? kTariffB : kTariffA;
        content += '[' + deskItemName(i) + "]\r\n";
        content += QByteArray(storedtext::kInitialPeriodKey) + "=" + t.initialPeriod + "\r\n";
        content += QByteArray(storedtext::kInitialFeeKey) + "=" + t.initialFee + "\r\n";
        content += QByteArray(storedtext::kMinimumUnitKey) + "=" + t.minimumUnit + "\r\n";
        content += QByteArray(storedtext::kOvertimePriceKey) + "=" + t.overtimePrice + "\r\n";
        content += QByteArray(storedtext::kStatusKey) + "=" + storedtext::kIdle + "\r\n";
        content += QByteArray(storedtext::kStartTimeKey) + "=" + storedtext::kNone + "\r\n";
    }
    return content;
}

// Each (n, desk) pair gets its own second, first + n*deskCount + desk after the fixed morning,
// divided by 86400 because DateTime arithmetic is in days. For example, first 0 with 3 desks, desk
// 1 and n 2 gives 0 + 6 + 1 = 7 s. Seconds stay distinct only while desk < deskCount.
QByteArray deskStartTime(qint64 first, int desk, int deskCount, int n)
{
    const DateTime morning = *dateTimeFromFields({2026, 5, 1, 8, 0, 0});
    return startTimeText(morning + double(first + qint64(n) * deskCount + desk) / 86400.0);
}

// A message is classified by its text. If it ends with the message refusedAsChanged builds from an
// empty string, it is "changed"; if it contains the fixed text checked next, it is "exists";
// anything else is "failed".
QByteArray refusalKind(const QString &message)
{
    if (message.endsWith(refusedAsChanged(QString()).message()))
        return "changed";
    if (message.contains(QStringLiteral("已经存在")))
        return "exists";
    return "failed";
}

// The log is opened once in append mode and created with mode 0644 if needed, so repeated runs on
// one path add to it. The engine is seeded from the plan, so one seed repeats the same choices
// whenever the lists read are the same.
bool runDeskCommands(Store &store, const DeskPlan &plan, QString &why)
{
    const int log = ::open(plan.logPath.constData(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (log < 0) {
        why = QStringLiteral("cannot open the log ") + QString::fromLocal8Bit(plan.logPath);
        return false;
    }
    std::mt19937 random(plan.seed);
    // A negative command count makes the loop endless, and the process then stops only when
    // killed.
    for (int n = 0; plan.commands < 0 || n < plan.commands; ++n) {
        // The window's event loop runs between commands: the store hears the
        // other desks' notifications.
        QCoreApplication::processEvents();
        // The list is read again for every command, so each choice sees other desks' latest
        // changes, though they can still change the item before the command runs.
        QByteArray content;
        if (const Result read = store.readItems(content); !read) {
            why = read.message();
            ::close(log);
            return false;
        }
        const Chosen chosen = chooseCommand(store, IniSnapshot::fromContent(content), plan, n, random);
        // The operator looks for a moment before acting.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 1000));
        // The begin line must be on disk before the store call; if it cannot be written, the run
        // stops so that no command runs without a trace.
        if (!writeLine(log, beginLine(chosen.command))) {
            why = QStringLiteral("cannot write the log");
            ::close(log);
            return false;
        }
        QString message;
        const QByteArray outcome = chosen.run(message);
        QByteArray end = "E" + QByteArray(1, kSeparator) + outcome;
        // A refusal adds its message, simplified to one line so it cannot split the entry. A '|'
        // inside the message would create extra fields, and readDeskLogs keeps only the third.
        if (outcome != "ok")
            end += kSeparator + message.simplified().toUtf8();
        writeLine(log, end + '\n');
    }
    ::close(log);
    return true;
}

// Desks are numbered by their position in logPaths, and an unreadable log is skipped but keeps its
// number. A B line without exactly five fields is dropped, and so is the empty piece after the
// final newline. An E line fills in the outcome of the last command read so far.
QList<DeskCommand> readDeskLogs(const QList<QByteArray> &logPaths)
{
    QList<DeskCommand> commands;
    for (qsizetype desk = 0; desk < logPaths.size(); ++desk) {
        QFile file(QString::fromLocal8Bit(logPaths[desk]));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(kSeparator);
            if (fields.first() == "B" && fields.size() == 5) {
                // An empty verb field becomes char 0. The outcome and message start empty, which
                // marks the command in flight until an E line follows.
                commands.append({int(desk), fields[1].isEmpty() ? char(0) : fields[1][0], fields[2], fields[3],
                                 fields[4], {}, {}});
            } else if (fields.first() == "E" && fields.size() >= 2 && !commands.isEmpty()) {
                commands.last().outcome = fields[1];
                if (fields.size() > 2)
                    commands.last().message = QString::fromUtf8(fields[2]);
            }
        }
    }
    return commands;
}

// The first query collects records whose raw_line is NULL, grouped by start text with their items,
// and counts them. The second collects uses with no end time, grouped by start text and counted
// per item. Texts pass through unicodeToGbk so they compare equal to the log's bytes. A query that
// fails leaves its part empty.
HeldUses readHeldUses(QSqlDatabase &database)
{
    HeldUses held;
    QSqlQuery query(database);
    if (query.exec(QStringLiteral("SELECT item_name, start_text FROM records WHERE raw_line IS NULL"))) {
        while (query.next()) {
            held.recordedOn[unicodeToGbk(query.value(1).toString())].append(unicodeToGbk(query.value(0).toString()));
            ++held.records;
        }
    }
    if (query.exec(QStringLiteral("SELECT i.name, u.start_text FROM uses u JOIN items i ON i.id = u.item_id "
                                  "WHERE u.ended_at IS NULL"))) {
        while (query.next()) {
            const QByteArray item = unicodeToGbk(query.value(0).toString());
            held.runningOn[unicodeToGbk(query.value(1).toString())].append(item);
            ++held.runningPerItem[item];
        }
    }
    return held;
}

// A first pass folds the logged commands into one UseStory per start text. A second pass checks
// every start text seen in either the logs or the database against what is held. Any command
// answered "failed" is a fault on its own.
QStringList faultsBetween(const QList<DeskCommand> &commands, const HeldUses &held)
{
    QStringList faults;
    QHash<QByteArray, UseStory> stories;
    for (const DeskCommand &c : commands) {
        if (c.outcome == "failed")
            faults.append(describe(c) + QStringLiteral(": neither done nor refused as changed: ") + c.message);
        // A, M and D carry no start text, so after the failed check they play no part in the use
        // checks.
        if (c.start.isEmpty())
            continue;
        UseStory &story = stories[c.start];
        // A command with no answer may have reached the store, so it counts as possibly acting,
        // just like "ok" and "recorded"; refused commands moved nothing.
        const bool mayHaveActed = c.outcome.isEmpty() || c.outcome == "ok" || c.outcome == "recorded";
        if (mayHaveActed && (c.verb == 'C' || c.verb == 'W' || c.verb == 'R'))
            ++story.moves;
        if (c.outcome.isEmpty()) {
            story.inFlight.append(&c);
            if (c.verb == 'S')
                ++story.startInFlight;
            continue;
        }
        // "changed", "exists" and "failed" answers add nothing to the story.
        if (c.outcome != "ok" && c.outcome != "recorded")
            continue;
        switch (c.verb) {
        case 'S':
            ++story.started;
            break;
        case 'C':
            if (c.outcome == "ok") {
                ++story.checkedOut;
                story.checkedOutOn.append(c.item);
            } else {
                ++story.alreadyRecorded;
            }
            break;
        case 'R':
            ++story.returned;
            break;
        default:
            break;
        }
    }
    // An item holding more than one open use is a fault whatever the logs say.
    for (auto it = held.runningPerItem.cbegin(); it != held.runningPerItem.cend(); ++it) {
        if (it.value() > 1)
            faults.append(QStringLiteral("%1 runs %2 uses at once").arg(QString::fromLatin1(it.key())).arg(it.value()));
    }
    // The union covers starts known only to the logs, only to the database, or to both.
    // stories.value returns an all-zero story for a start that was never logged.
    QSet<QByteArray> starts(stories.keyBegin(), stories.keyEnd());
    starts += QSet<QByteArray>(held.recordedOn.keyBegin(), held.recordedOn.keyEnd());
    starts += QSet<QByteArray>(held.runningOn.keyBegin(), held.runningOn.keyEnd());
    for (const QByteArray &start : starts) {
        const UseStory story = stories.value(start);
        const qsizetype records = held.recordedOn.value(start).size();
        const qsizetype running = held.runningOn.value(start).size();
        const auto fault = [&](const QString &what) {
            faults.append(QStringLiteral("the use started at %1: %2 (%3 started, %4 checked out, %5 returned, "
                                         "%6 in flight; %7 records, running on %8 items)")
                                  .arg(QString::fromLatin1(start), what)
                                  .arg(story.started)
                                  .arg(story.checkedOut)
                                  .arg(story.returned)
                                  .arg(story.inFlight.size())
                                  .arg(records)
                                  .arg(running));
        };
        const bool inFlight = !story.inFlight.isEmpty();
        // A use counts as ended through a checkout answered "ok", a checkout that found its
        // record, or a return. A switch keeps the use running on another item, so it does not
        // count.
        const int ended = story.checkedOut + story.alreadyRecorded + story.returned;
        if (records > 1)
            fault(QStringLiteral("recorded twice"));
        if (running > 1)
            fault(QStringLiteral("runs on two items"));
        if (records > 0 && running > 0)
            fault(QStringLiteral("running with its record"));
        if (story.started > 1 || ended > 1)
            fault(QStringLiteral("started or ended twice"));
        if (story.checkedOut > 0 && records == 0)
            fault(QStringLiteral("checked out without a record: lost"));
        // Only the first record's item is compared; with several records the recorded-twice fault
        // has already been reported.
        if (story.checkedOut > 0 && records > 0 && !story.checkedOutOn.contains(held.recordedOn.value(start).first()))
            fault(QStringLiteral("recorded on another item than the one checked out"));
        // A record with no answered checkout is excused only while some command on the use is
        // still in flight.
        if (records > 0 && story.checkedOut == 0 && story.alreadyRecorded == 0 && !inFlight)
            fault(QStringLiteral("a record no checkout made"));
        // A running use needs a start that was answered "ok" or is still in flight; an unanswered
        // start may have committed.
        if (running > 0 && story.started == 0 && story.startInFlight == 0)
            fault(QStringLiteral("running though never started"));
        if (running > 0 && ended > 0)
            fault(QStringLiteral("running though ended"));
        if (story.started > 0 && ended == 0 && running == 0 && !inFlight)
            fault(QStringLiteral("started and never ended, yet not running: lost"));
        // A checkout cut short by a kill: all of it or none of it. (Another
        // command that may have moved or ended the use leaves no telling.)
        if (story.inFlight.size() == 1 && story.inFlight.first()->verb == 'C' && story.moves == 1) {
            const DeskCommand &checkout = *story.inFlight.first();
            // The record-present case is covered by the checks above. Without a record, the use
            // must still run on the checkout's own item: a checkout of T03 killed before its
            // commit leaves T03 running the same start.
            if (records == 0 && !held.runningOn.value(start).contains(checkout.item))
                fault(QStringLiteral("a checkout in flight left neither its record nor the use running on ")
                      + QString::fromLatin1(checkout.item));
        }
    }
    return faults;
}

// Commands with no answer are counted under "in_flight"; QMap keeps the words sorted for the
// report.
QMap<QByteArray, int> outcomeCounts(const QList<DeskCommand> &commands)
{
    QMap<QByteArray, int> counts;
    for (const DeskCommand &c : commands)
        ++counts[c.outcome.isEmpty() ? QByteArray("in_flight") : c.outcome];
    return counts;
}

// The steps run in order: migrate, parse the item content into rows, then insert. The first
// failure throws with its message, and whatever earlier steps did stays in place.
void seedDeskDatabase(ScratchDatabase &database)
{
    QSqlDatabase connection = database.connection();
    if (const Result migrated = migrateSchema(connection); !migrated)
        throw std::runtime_error(migrated.message().toStdString());
    SettingsRows rows;
    if (const Result read = settingsToRows(deskItemsContent(), rows); !read)
        throw std::runtime_error(read.message().toStdString());
    if (const Result added = insertSettingsRows(connection, rows); !added)
        throw std::runtime_error(added.message().toStdString());
}

// The plan goes to the desk as eight positional arguments: uri, desk, deskCount, firstUse,
// commands, seed, log path and list path. Stderr is forwarded so stdout stays free for
// waitForWord. The desk has 10 s to start and 30 s to say "ready"; after that it is killed and
// reaped.
std::unique_ptr<QProcess> startDesk(const QString &program, const QString &uri, const DeskPlan &plan,
                                    const QByteArray &listPath, QString &why)
{
    auto desk = std::make_unique<QProcess>();
    desk->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    desk->start(program, {uri, QString::number(plan.desk), QString::number(plan.deskCount),
                          QString::number(plan.firstUse), QString::number(plan.commands),
                          QString::number(plan.seed), QString::fromLocal8Bit(plan.logPath),
                          QString::fromLocal8Bit(listPath)});
    if (!desk->waitForStarted(10000)) {
        why = QStringLiteral("the desk did not start: ") + desk->errorString();
        return nullptr;
    }
    if (!waitForWord(*desk, "ready", 30000)) {
        why = QStringLiteral("the desk did not open the store");
        desk->kill();
        desk->waitForFinished();
        return nullptr;
    }
    return desk;
}

// Sends one newline and waits up to one second for it to be written; the outcome of that wait is
// not returned.
void tellDesk(QProcess &desk)
{
    desk.write("\n");
    desk.waitForBytesWritten(1000);
}

// Reads whole lines as they arrive and compares each trimmed line with the word, so earlier lines
// are consumed. It returns false as soon as the process has exited, and otherwise polls in 100 ms
// steps until the time is up.
bool waitForWord(QProcess &desk, const QByteArray &word, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        while (desk.canReadLine()) {
            if (desk.readLine().trimmed() == word)
                return true;
        }
        if (desk.state() == QProcess::NotRunning)
            return false;
        desk.waitForReadyRead(100);
    }
    return false;
}

// Counts the other backends on the current database in PostgreSQL's pg_stat_activity every 5 ms.
// The do-while checks at least once even with no time allowed, and a failing query counts as "not
// yet".
bool waitForOtherSessionsToEnd(QSqlDatabase &database, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    QSqlQuery query(database);
    do {
        if (query.exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                      "AND pid <> pg_backend_pid()"))
            && query.next() && query.value(0).toInt() == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (clock.elapsed() < milliseconds);
    return false;
}

// Opens the log once it exists, then re-reads it from the start every 200 µs. Counting "\nB" plus
// a leading B gives the number of begin lines; for example, "B|S…\nE|ok\nB|C…" holds 2. Messages
// are simplified to one line, so they never add a "\nB".
bool waitForCommandsBegun(const QByteArray &logPath, int n, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    QFile log(QString::fromLocal8Bit(logPath));
    do {
        if (log.isOpen() || log.open(QIODevice::ReadOnly)) {
            log.seek(0);
            const QByteArray content = log.readAll();
            // Every command's first line starts with B, at the start or after a line.
            const qsizetype begun = content.count("\nB") + (content.startsWith('B') ? 1 : 0);
            if (begun >= n)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    } while (clock.elapsed() < milliseconds);
    return false;
}
