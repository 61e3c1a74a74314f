// Every command killed at a random moment, as by a crash or a power cut,
// leaves the store as it was before the command or as the command leaves it,
// never between; the history never holds a partial line, and after the
// start-up recovery no use is recorded twice or left running with its record.
//
// A child process runs a cycle of two commands that lead back to the start
// (start timing and the return to idle, switch and switch back, add and
// delete, ...) on a store of 50 items and tells the parent through a pipe
// which command it begins; the parent kills it after a random pause and
// checks the files. KORAVEL_KILLS_PER_COMMAND sets how many kills each
// command must receive while in flight (200 by default).

#include "billing/bill.h"
#include "foundation/codepage.h"
#include "foundation/datetime_format.h"
#include "foundation/files.h"
#include "foundation/ini.h"
#include "foundation/item_store.h"
#include "foundation/store_lock.h"
#include "foundation/stored_texts.h"
#include "history/history_file.h"
#include "store/item_commands.h"
#include "store/start_timing.h"
#include "store/store_recovery.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <iostream>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

constexpr int kItemCount = 50;
const QByteArray kItem = "R07";
const QByteArray kOther = "R08";
const TariffTexts kTariffA{"240", "70", "30", "20"};
const TariffTexts kTariffB{"120", "50", "15", "40"};

int killsPerCommand()
{
    return positiveEnvironmentInt("KORAVEL_KILLS_PER_COMMAND", 200);
}

QByteArray itemName(int i)
{
    return 'R' + QByteArray::number(i).rightJustified(2, '0');
}

// 50 items, every fifth one running; R07 idle at tariff A, R08 idle at B.
QByteArray storeOf50Items()
{
    QByteArray content;
    for (int i = 0; i < kItemCount; ++i) {
        const TariffTexts &t = i == 8 ? kTariffB : kTariffA;
        const bool running = i % 5 == 0;
        content += '[' + itemName(i) + "]\r\n";
        content += gbk("初始时段=") + t.initialPeriod + "\r\n" + gbk("初始费用=") + t.initialFee + "\r\n"
                + gbk("最小单位=") + t.minimumUnit + "\r\n" + gbk("超时单价=") + t.overtimePrice + "\r\n";
        content += gbk("状态=") + (running ? gbk("使用中") : gbk("空闲中")) + "\r\n";
        content += gbk("开始时间=") + (running ? QByteArray("2025/07/04 08:00:00") : gbk("无")) + "\r\n";
    }
    return content;
}

QByteArray withWrites(QByteArray content, const QList<IniWrite> &writes)
{
    if (!applyIniWrites(content, writes))
        throw std::runtime_error("writes refused");
    return content;
}

QList<IniWrite> startWrites(const QByteArray &name, const QByteArray &start)
{
    return {{name, storedtext::kStatusKey, storedtext::kInUse}, {name, storedtext::kStartTimeKey, start}};
}

const QByteArray kStart = "2025/07/04 09:00:00";

// The start time of the n-th use in a checkout cycle: unique, readable.
QByteArray nthStart(int n)
{
    return startTimeText(*dateTimeFromFields({2025, 7, 4, 0, 0, 0}) + n / 86400.0);
}

// The round the child is forked for; the uses of each round start at times
// of their own.
int g_round = 0;

struct Store {
    QByteArray settings;
    QByteArray history;         // where the copy that runs the commands appends
    QByteArray restartHistory;  // where the copy started after the kill appends
};

// A cycle of commands, run by the child from the state it finds.
struct Cycle {
    const char *name;
    QStringList commands;  // what each step is called, by index
    // Runs the cycle forever from the store's current state, calling begin
    // with the index of each command before it starts.
    std::function<void(const Store &, const std::function<void(int)> &begin)> run;
    // The settings after the first command of the cycle, from the initial ones.
    std::function<QByteArray(const QByteArray &initial)> after;
    // The states the store may be in after a kill (after recovery).
    std::function<void(const Store &, const QByteArray &initial, const QByteArray &after)> check;
    // The month the copy running the commands was started in; the copy
    // started after each kill starts in July 2025.
    const char *startUpMonth = "202507";
};

void requireOk(const Result &result)
{
    if (!result)
        _exit(3);
}

void expectBeforeOrAfter(const Store &store, const QByteArray &before, const QByteArray &after)
{
    const QByteArray content = readFileBytes(store.settings);
    EXPECT_TRUE(content == before || content == after) << "the settings file is in neither state";
}

// Complete records only, each use at most once.
void expectWholeUniqueRecords(const QByteArray &history, QSet<QByteArray> *uses = nullptr)
{
    if (history.isEmpty())
        return;
    ASSERT_TRUE(history.endsWith("\r\n")) << "a partial line";
    QSet<QByteArray> seen;
    for (const QByteArray &line : history.chopped(2).split('\n')) {
        const QList<QByteArray> fields = line.chopped(line.endsWith('\r') ? 1 : 0).split('@');
        ASSERT_EQ(fields.size(), 11) << line.toStdString();
        const QByteArray use = fields[0] + '@' + fields[1];
        EXPECT_FALSE(seen.contains(use)) << "recorded twice: " << use.toStdString();
        seen.insert(use);
    }
    if (uses)
        *uses = seen;
}

using Command = std::function<Result(const QByteArray &settingsPath)>;

// Two commands that undo each other, the first run next unless the file
// already shows its effect.
Cycle toggleCycle(const char *name, const QStringList &commands,
                  const std::function<bool(const QByteArray &settingsPath)> &firstDone,
                  const Command &first, const Command &second)
{
    return {name, commands,
            [=](const Store &store, const std::function<void(int)> &begin) {
                for (bool done = firstDone(store.settings);; done = !done) {
                    begin(done ? 1 : 0);
                    requireOk(done ? second(store.settings) : first(store.settings));
                }
            },
            [=](const QByteArray &initial) {
                ScratchFile after;
                after.write(initial);
                EXPECT_TRUE(first(after.path()).ok());
                return after.content();
            },
            expectBeforeOrAfter};
}

bool hasValue(const QByteArray &settingsPath, const QByteArray &name, const char *key,
              const QByteArray &value)
{
    return readIniValue(settingsPath, name, key) == value;
}

// The records of both month files, one after the other; each file whole.
QByteArray recordsOf(const Store &store)
{
    QByteArray records = readFileBytes(store.history);
    if (store.restartHistory != store.history)
        records += readFileBytes(store.restartHistory);
    return records;
}

// Checkout: start timing at a new time, check out, again; a use killed in
// the middle of its checkout is finished by the recovery, also when the copy
// that checked it out was started months before (its records go to the file
// of that month) and the copy started after the kill writes to another.
Cycle checkoutCycle(const char *name, const char *startUpMonth)
{
    return {name, {QStringLiteral("start timing"), QStringLiteral("checkout")},
            [](const Store &store, const std::function<void(int)> &begin) {
                for (int n = g_round * 1000;; ++n) {
                    const StoredBillTexts stored =
                            readStoredBillTexts(IniSnapshot::read(store.settings), kItem);
                    if (!hasValue(store.settings, kItem, storedtext::kStatusKey, storedtext::kInUse)) {
                        begin(0);
                        requireOk(recordStartTiming(store.settings, seenNow(store.settings, kItem),
                                                    nthStart(n)));
                        continue;
                    }
                    const HistoryRecord bill =
                            computeBill(kItem, stored, textToDateTime(stored.startTime) + 0.2);
                    begin(1);
                    if (checkOutItem(store.settings, store.history, seenNow(store.settings, kItem), bill).step
                        == CheckoutStep::RecordNotStored)
                        _exit(3);
                }
            },
            [](const QByteArray &initial) { return initial; },
            [](const Store &store, const QByteArray &initial, const QByteArray &) {
                QSet<QByteArray> uses;
                expectWholeUniqueRecords(recordsOf(store), &uses);
                const QByteArray content = readFileBytes(store.settings);
                if (content == initial)
                    return;
                const QByteArray start =
                        IniSnapshot::fromContent(content).value(kItem, storedtext::kStartTimeKey);
                EXPECT_EQ(content, withWrites(initial, startWrites(kItem, start)));
                EXPECT_FALSE(uses.contains(kItem + '@' + start)) << "running with its record";
            },
            startUpMonth};
}

QList<Cycle> cycles()
{
    return {
        toggleCycle("start timing", {QStringLiteral("start timing"), QStringLiteral("return to idle")},
                    [](const QByteArray &p) { return hasValue(p, kItem, storedtext::kStatusKey, storedtext::kInUse); },
                    [](const QByteArray &p) { return recordStartTiming(p, seenNow(p, kItem), kStart); },
                    [](const QByteArray &p) { return returnItemToIdle(p, seenNow(p, kItem)); }),
        checkoutCycle("checkout", "202507"),
        checkoutCycle("checkout by a copy started in May", "202505"),
        toggleCycle("switch", {QStringLiteral("switch"), QStringLiteral("switch back")},
                    [](const QByteArray &p) { return hasValue(p, kOther, storedtext::kStatusKey, storedtext::kInUse); },
                    [](const QByteArray &p) { return switchItem(p, seenNow(p, kItem), kOther); },
                    [](const QByteArray &p) { return switchItem(p, seenNow(p, kOther), kItem); }),
        toggleCycle("add and delete", {QStringLiteral("add"), QStringLiteral("delete")},
                    [](const QByteArray &p) { return listSectionNames(p).contains("N1"); },
                    [](const QByteArray &p) { return addItem(p, QStringLiteral("N1"), kTariffB); },
                    [](const QByteArray &p) { return removeItem(p, seenNow(p, "N1")); }),
        toggleCycle("modify", {QStringLiteral("modify"), QStringLiteral("modify back")},
                    [](const QByteArray &p) { return hasValue(p, kItem, storedtext::kInitialPeriodKey, "120"); },
                    [](const QByteArray &p) { return modifyItem(p, seenNow(p, kItem), kTariffB); },
                    [](const QByteArray &p) { return modifyItem(p, seenNow(p, kItem), kTariffA); }),
    };
}

// A kill leaves the files as the page cache holds them, whatever the disk
// does later; a folder in memory keeps the rounds short where there is one.
QString scratchTemplate()
{
    const QString memory = QStringLiteral("/dev/shm");
    return QDir(memory).exists() ? memory + QStringLiteral("/koravel-kill-XXXXXX")
                                 : QDir::temp().filePath(QStringLiteral("koravel-kill-XXXXXX"));
}

// How long one command takes here, in microseconds: the pauses before the
// kills spread over a few commands (and the start of a child), so that every
// step of a cycle is hit.
qint64 commandMicroseconds(const QByteArray &folder, const QByteArray &content)
{
    const QByteArray path = folder + "timing.ini";
    writeFileBytes(path, content);
    QElapsedTimer timer;
    timer.start();
    constexpr int kRuns = 5;
    for (int i = 0; i < kRuns; ++i) {
        EXPECT_TRUE(recordStartTiming(path, seenNow(path, kItem), kStart).ok());
        EXPECT_TRUE(returnItemToIdle(path, seenNow(path, kItem)).ok());
    }
    const qint64 each = timer.nsecsElapsed() / 1000 / (2 * kRuns);
    // The lock file stays after its lock; this scratch one goes with its file.
    QFile::remove(platformPath(path));
    QFile::remove(platformPath(storeLockPath(path)));
    return std::max<qint64>(each, 100);
}

class CommandKillTest : public testing::TestWithParam<int> {};

TEST_P(CommandKillTest, LeavesTheStoreBeforeOrAfterTheCommandInFlight)
{
    const Cycle cycle = cycles()[GetParam()];
    QTemporaryDir storage(scratchTemplate());
    ASSERT_TRUE(storage.isValid());
    const QByteArray folder = unicodeToGbk(storage.path()) + kPathSeparator;
    ASSERT_TRUE(QDir().mkpath(storage.filePath(QStringLiteral("History"))));
    const QByteArray initial = storeOf50Items();
    const QByteArray historyFolder = folder + "History" + kPathSeparator;
    const Store store{folder + "ROOMSETTING.ini", historyFolder + cycle.startUpMonth + ".WD.txt",
                      historyFolder + "202507.WD.txt"};
    const qint64 command = commandMicroseconds(folder, initial);
    const QByteArray after = cycle.after(initial);
    writeFileBytes(store.settings, initial);

    QList<int> kills(cycle.commands.size(), 0);
    quint32 random = 20250704u + quint32(GetParam());
    const int wanted = killsPerCommand();
    for (int round = 0; *std::min_element(kills.begin(), kills.end()) < wanted; ++round) {
        ASSERT_LT(round, wanted * 20) << "the child never got far enough: " << kills[0] << ' ' << kills[1];
        int marks[2];
        ASSERT_EQ(::pipe(marks), 0);
        const pid_t parent = ::getpid();
        g_round = round;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(marks[0]);
            cycle.run(store, [&](int command) {
                if (::getppid() != parent)
                    _exit(4);
                const char mark = char(command);
                if (::write(marks[1], &mark, 1) != 1)
                    _exit(4);
            });
            _exit(0);
        }
        ::close(marks[1]);
        // The pause counts from the start of the first command: on a busy
        // machine a child may be scheduled only after a pause of its length.
        char mark = -1;
        if (::read(marks[0], &mark, 1) != 1)
            mark = -1;
        random = random * 1664525u + 1013904223u;
        std::this_thread::sleep_for(std::chrono::microseconds(100 + qint64(random >> 8) % (4 * command + 3000)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: " << status;
        // The command in flight is the last one begun.
        for (char byte; ::read(marks[0], &byte, 1) == 1;)
            mark = byte;
        ::close(marks[0]);
        if (mark >= 0)
            ++kills[mark];

        SCOPED_TRACE(testing::Message() << cycle.name << " round " << round);
        expectWholeUniqueRecords(recordsOf(store));
        // What the next start of the program does first.
        const RecoveryReport recovered = recoverStore(store.settings, store.restartHistory);
        ASSERT_TRUE(recovered.result.ok()) << recovered.result.message().toStdString();
        cycle.check(store, initial, after);
        if (testing::Test::HasFailure())
            return;
    }
    // Nothing is left beside the settings file but its lock.
    const QStringList files = QDir(storage.path()).entryList(QDir::Files);
    for (const QString &name : files)
        EXPECT_TRUE(name == QStringLiteral("ROOMSETTING.ini") || name == QStringLiteral("ROOMSETTING.ini.lock"))
                << name.toStdString();
    std::cout << "[          ] " << cycle.name << " (" << command << " us a command):";
    for (int i = 0; i < kills.size(); ++i)
        std::cout << ' ' << cycle.commands[i].toStdString() << ' ' << kills[i];
    std::cout << " kills in flight" << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandKillTest, testing::Range(0, 6));

} // namespace
#endif
