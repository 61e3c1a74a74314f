// Two desks on one storage folder, as two PCs on a shared folder: two
// processes run random commands at the same time, each acting as a window
// does, on what it read a moment before. Afterwards no use is recorded twice,
// none is lost (every start is still running or has exactly one record), no
// item runs twice and every file is whole.
//
// Each desk was started in a month of its own, so each appends to its own
// month file and every look-up must search the other's. Each start time is
// used once (the desks take turns at the seconds of a May morning), so that
// a use is known by its start time alone and every start can succeed.
// KORAVEL_DESK_COMMANDS sets the commands per desk (2,000 by default).

#include "billing/bill.h"
#include "foundation/codepage.h"
#include "foundation/datetime.h"
#include "foundation/datetime_format.h"
#include "foundation/files.h"
#include "foundation/ini.h"
#include "foundation/item_store.h"
#include "foundation/stable_read.h"
#include "foundation/stored_texts.h"
#include "history/history_file.h"
#include "store/item_commands.h"
#include "store/start_timing.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QMap>
#include <QTemporaryDir>

#include <iostream>
#include <random>

#ifdef Q_OS_UNIX
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

constexpr int kItemCount = 12;
const TariffTexts kTariff{"60", "10", "15", "20"};

int commandsPerDesk()
{
    return positiveEnvironmentInt("KORAVEL_DESK_COMMANDS", 2000);
}

QByteArray itemName(int i)
{
    return 'T' + QByteArray::number(i).rightJustified(2, '0');
}

struct Desk {
    QByteArray settings;
    QByteArray history;  // the month file of the month this desk was started in
    QByteArray log;      // what the desk did, a line per command that changed the store
};

// The settings as the list shows them a moment before the operator acts.
IniSnapshot lookAtTheList(const QByteArray &settings)
{
    return IniSnapshot::fromContent(readStableFile(settings).content);
}

QList<QByteArray> idleItemsIn(const IniSnapshot &list)
{
    QList<QByteArray> idle;
    for (int i = 0; i < kItemCount; ++i) {
        if (list.hasSection(itemName(i)) && list.value(itemName(i), storedtext::kStatusKey) == storedtext::kIdle)
            idle.append(itemName(i));
    }
    return idle;
}

// The start time of the desk's nth command: seconds of their own for each of
// the two desks.
QByteArray startTimeOf(int desk, int n)
{
    const DateTime firstStart = *dateTimeFromFields({2026, 5, 1, 8, 0, 0});
    return startTimeText(firstStart + (2.0 * n + desk) / 86400.0);
}

// One operator at one desk: commands chosen at random on the list as last
// read, with a short pause between the look and the command.
void runDesk(const Desk &desk, int deskIndex, int commands)
{
    std::mt19937 random(20261213u + unsigned(deskIndex));
    const auto chance = [&](int percent) { return int(random() % 100) < percent; };
    QFile log(platformPath(desk.log));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        _exit(3);
    const auto note = [&](const QByteArray &line) { log.write(line + '\n'); };

    for (int n = 0; n < commands; ++n) {
        const IniSnapshot list = lookAtTheList(desk.settings);
        const QByteArray name = itemName(int(random() % kItemCount));
        const SeenItem seen = seenItemIn(list, name);
        const bool exists = list.hasSection(name);
        const bool running = seen.status == storedtext::kInUse;
        // Opening the checkout window: the bill of what the list showed.
        const HistoryRecord bill = computeBill(name, readStoredBillTexts(list, name), currentDateTime());
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));

        if (!exists) {
            if (addItem(desk.settings, gbkToUnicode(name), kTariff))
                note("A " + name);
        } else if (running && chance(75)) {
            const CheckoutOutcome outcome = checkOutItem(desk.settings, desk.history, seen, bill);
            if (outcome.step == CheckoutStep::Done)
                note("C " + name + ' ' + seen.startTime);
            else if (outcome.step != CheckoutStep::ChangedElsewhere)
                note("? checkout " + name + ' ' + outcome.message.toUtf8());
        } else if (running) {
            const QList<QByteArray> idle = idleItemsIn(list);
            if (!idle.isEmpty()) {
                const QByteArray target = idle[int(random() % idle.size())];
                if (switchItem(desk.settings, seen, target, desk.history))
                    note("W " + name + ' ' + target + ' ' + seen.startTime);
            }
        } else if (chance(80)) {
            const QByteArray start = startTimeOf(deskIndex, n);
            if (recordStartTiming(desk.settings, seen, start, desk.history))
                note("S " + name + ' ' + start);
        } else if (chance(50)) {
            if (modifyItem(desk.settings, seen, kTariff))
                note("M " + name);
        } else if (removeItem(desk.settings, seen)) {
            note("D " + name);
        }
    }
    _exit(0);
}

// A use is known here by its start time, which a switch keeps. Counts of uses
// by start time.
using UsesByStart = QHash<QByteArray, int>;

TEST(TwoDesks, NoUseIsLostOrBilledTwiceAndEveryFileStaysWhole)
{
    QTemporaryDir storage;
    ASSERT_TRUE(storage.isValid());
    const QByteArray folder = unicodeToGbk(storage.path()) + kPathSeparator;
    const QByteArray historyFolder = folder + "History" + kPathSeparator;
    ASSERT_TRUE(QDir().mkpath(platformPath(historyFolder)));
    const QByteArray settings = folder + "ROOMSETTING.ini";
    for (int i = 0; i < kItemCount; ++i)
        ASSERT_TRUE(addItem(settings, gbkToUnicode(itemName(i)), kTariff).ok());

    // One desk was started two months before the other.
    const QList<Desk> desks{{settings, historyFolder + "202605.WD.txt", folder + "desk-a.log"},
                            {settings, historyFolder + "202607.WD.txt", folder + "desk-b.log"}};
    const int commands = commandsPerDesk();
    QList<pid_t> children;
    for (qsizetype d = 0; d < desks.size(); ++d) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            runDesk(desks[d], int(d), commands);
        children.append(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

    // What the desks did.
    UsesByStart started;
    int checkouts = 0;
    int commandsThatChanged = 0;
    for (const Desk &desk : desks) {
        for (const QByteArray &line : readFileBytes(desk.log).split('\n')) {
            if (line.isEmpty())
                continue;
            ++commandsThatChanged;
            const QList<QByteArray> words = line.split(' ');
            ASSERT_NE(words[0], "?") << "a checkout neither done nor refused: " << line.toStdString();
            if (words[0] == "S")  // S name yyyy/MM/dd hh:mm:ss
                ++started[words[2] + ' ' + words[3]];
            if (words[0] == "C")
                ++checkouts;
        }
    }

    // What the files hold.
    UsesByStart recorded;
    QHash<QByteArray, int> records;
    int recordCount = 0;
    for (const Desk &desk : desks) {
        const QByteArray history = readFileBytes(desk.history);
        if (history.isEmpty())
            continue;
        ASSERT_TRUE(history.endsWith("\r\n")) << "a partial line";
        for (const QByteArray &line : QByteArray(history.chopped(2)).replace("\r\n", "\n").split('\n')) {
            const QList<QByteArray> fields = line.split('@');
            ASSERT_EQ(fields.size(), 11) << line.toStdString();
            ++records[fields[0] + '@' + fields[1]];
            ++recorded[fields[1]];
            ++recordCount;
        }
    }
    const QByteArray content = readFileBytes(settings);
    const SettingsSnapshot now = settingsSnapshotFromContent(content);
    UsesByStart running;
    QHash<QByteArray, int> sections;
    for (const QByteArray &name : now.itemNames) {
        ++sections[name];
        if (now.values.value(name, storedtext::kStatusKey) == storedtext::kInUse)
            ++running[now.values.value(name, storedtext::kStartTimeKey)];
    }

    std::cout << "[          ] " << 2 * commands << " commands, " << commandsThatChanged
              << " changed the store; " << started.size() << " start times, " << recordCount
              << " records, " << running.size() << " running at the end" << std::endl;
    EXPECT_GT(recordCount, 0);
    EXPECT_EQ(recordCount, checkouts) << "a record for each checkout done";
    for (auto it = records.cbegin(); it != records.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << "recorded twice: " << it.key().toStdString();
    for (auto it = sections.cbegin(); it != sections.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << "an item twice in the settings: " << it.key().toStdString();
    // Every use started is still running or has its record, once.
    const QSet<QByteArray> startTimes = QSet<QByteArray>(started.keyBegin(), started.keyEnd())
            + QSet<QByteArray>(recorded.keyBegin(), recorded.keyEnd())
            + QSet<QByteArray>(running.keyBegin(), running.keyEnd());
    for (const QByteArray &start : startTimes)
        EXPECT_EQ(started.value(start), recorded.value(start) + running.value(start))
                << "uses started at " << start.toStdString() << ": " << started.value(start)
                << " started, " << recorded.value(start) << " recorded, " << running.value(start)
                << " running";
    // Nothing but the data files, their lock and the desks' logs.
    for (const QString &name : QDir(storage.path()).entryList(QDir::Files))
        EXPECT_TRUE(name == QStringLiteral("ROOMSETTING.ini") || name == QStringLiteral("ROOMSETTING.ini.lock")
                    || name.endsWith(QStringLiteral(".log")))
                << name.toStdString();
}

} // namespace
#endif
