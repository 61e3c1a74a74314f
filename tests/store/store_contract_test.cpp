// The commands as every kind of store gives them: the same results,
// refusals and messages for the same commands on the same data, seen only
// through the Store interface. What the files hold byte for byte, and how
// they fail, is tested in item_commands_test.cpp and start_timing_test.cpp.
// tests/support/store_maker.h tells how another kind of store joins.

#include "billing/bill.h"
#include "foundation/codepage.h"
#include "foundation/datetime.h"
#include "foundation/ini.h"
#include "foundation/item_store.h"
#include "foundation/stored_texts.h"
#include "history/history_file.h"
#include "store/store.h"
#include "tests/support/store_maker.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QMap>

#include <functional>

// gtest finds this PrintTo for the test parameter, so failure messages and traces show a store
// kind by its name.
void PrintTo(const StoreKind &kind, std::ostream *out)
{
    *out << kind.name;
}

// For the comparisons below; the commands compare the fields one by one.
bool operator==(const SeenItem &a, const SeenItem &b)
{
    // EXPECT_EQ on SeenItem values in these tests needs this operator, and equality means name,
    // status and start time all match.
    return a.name == b.name && a.status == b.status && a.startTime == b.startTime;
}

namespace {

// Every TEST_P below runs once for each entry, under the name given here (see the instantiation at
// the end).
const StoreKind kStoreKinds[] = {
    {"Files", makeFilesStoreMaker},
    {"PostgreSql", makeSqlStoreMaker},
};

// These are tariff texts in the same order as Tariff{...} below, so texts {"120", "50", "15",
// "40"} read back as Tariff{120, 50, 15, 40}.
const TariffTexts kDefaults{"240", "70", "30", "20"};
// These are month file names with the year before the month, so they sort by date; June is the
// month before July, for a use recorded last month.
const QByteArray kJuly = "202507.WD";
const QByteArray kJune = "202506.WD";

// Each test gets a new maker from its StoreKind, and desks are opened from it after any seeding,
// so seeded items and records are already there when a desk opens.
class StoreContract : public testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override { fresh(); }
    // The maker gives nothing when its kind's server is not there; it has
    // then skipped the test.
    // New data, for a case of a table; the desks on the old data go first.
    void fresh()
    {
        m_other.reset();
        m_desk.reset();
        m_maker = GetParam().make();
    }

    // The venue's items and records, then the desk that runs the command.
    Store &open(const QByteArray &settingsContent = {})
    {
        // With no content the maker's items stay as they are; the first test expects exactly the
        // two items it adds, so a new maker holds none.
        if (!settingsContent.isEmpty())
            m_maker->seedItems(settingsContent);
        // This replaces m_desk, so a reference from an earlier open() no longer refers to a live
        // desk; the tests open once after each fresh().
        m_desk = m_maker->openDesk();
        return *m_desk;
    }
    // The fixture sections are A01, then 大厅1号, then 包间-豪华, in that order. A01 has been running
    // since 2025/07/04 14:03:09 on tariff 240/70/30/20, and the other two are idle, the last with
    // 120/50/15/40.
    Store &openFixture() { return open(fixtureBytes("ROOMSETTING.ini")); }
    // Another desk on the same data.
    Store &otherDesk()
    {
        // This opens a second desk from the same maker, so what it changes is seen by the first
        // desk's next read.
        m_other = m_maker->openDesk();
        return *m_other;
    }
    StoreMaker &maker() { return *m_maker; }

    // A failed read fails the current test but still returns what was filled, so the comparisons
    // that follow still run and report.
    static QByteArray itemsContent(Store &store)
    {
        QByteArray content;
        const Result read = store.readItems(content);
        EXPECT_TRUE(read.ok()) << read.message().toStdString();
        return content;
    }
    // These helpers read afresh on each call, so seen() gives the view a window would hold just
    // before its command.
    static IniSnapshot items(Store &store) { return IniSnapshot::fromContent(itemsContent(store)); }
    static QByteArray valueOf(Store &store, const char *item, const char *key)
    {
        return items(store).value(gbk(item), key);
    }
    static SeenItem seen(Store &store, const QByteArray &name) { return seenItemIn(items(store), name); }
    // This returns the raw bytes of one month; a month without records reads as empty (see the
    // last test).
    static QByteArray month(Store &store, const QByteArray &name)
    {
        QByteArray content;
        const Result read = store.readHistoryMonth(name, content);
        EXPECT_TRUE(read.ok()) << read.message().toStdString();
        return content;
    }
    // Every record of every month.
    static qsizetype recordCount(Store &store)
    {
        qsizetype count = 0;
        for (const QByteArray &name : store.historyMonths())
            count += readHistoryBytes(month(store, name)).records.size();
        return count;
    }

private:
    // The maker is declared before the desks, so at destruction m_other and m_desk go before
    // m_maker.
    std::unique_ptr<StoreMaker> m_maker;
    std::unique_ptr<Store> m_desk;
    std::unique_ptr<Store> m_other;
};

// ---- Items ------------------------------------------------------------------

TEST_P(StoreContract, AddedItemsAreIdleWithTheirTariffInTheOrderAdded)
{
    Store &store = open();
    ASSERT_TRUE(store.addItem(QStringLiteral("A01"), kDefaults).ok());
    // Non-ASCII names go in as QString and are stored as GBK; the tariff texts come back as
    // numbers through readTariff.
    ASSERT_TRUE(store.addItem(QStringLiteral("包间-豪华"), {"120", "50", "15", "40"}).ok());

    const QByteArray content = itemsContent(store);
    // sectionNamesIn keeps file order, so this checks the order of adding, not a sorted order.
    EXPECT_EQ(sectionNamesIn(content), (QList<QByteArray>{"A01", gbk("包间-豪华")}));
    const IniSnapshot after = IniSnapshot::fromContent(content);
    EXPECT_EQ(readTariff(after, gbk("包间-豪华")), (Tariff{120, 50, 15, 40}));
    EXPECT_EQ(seenItemIn(after, "A01"), (SeenItem{"A01", storedtext::kIdle, storedtext::kNone}));
}

TEST_P(StoreContract, AddingRefusesAnExistingNameWhateverItsAsciiCase)
{
    Store &store = openFixture();
    const QByteArray before = itemsContent(store);

    // "a01" differs from A01 only in ASCII case and must still be refused, and each refusal must
    // quote the name as typed.
    for (const char *name : {"A01", "a01", "大厅1号"}) {
        // checkNewItem and addItem must refuse alike, so a check made before adding agrees with
        // the add itself.
        for (const Result &refused : {store.checkNewItem(QString::fromUtf8(name), kDefaults),
                                      store.addItem(QString::fromUtf8(name), kDefaults)}) {
            EXPECT_FALSE(refused.ok()) << name;
            EXPECT_TRUE(refused.message().contains(QString::fromUtf8(name))) << refused.message().toStdString();
        }
    }
    // The running item keeps its start time.
    EXPECT_EQ(itemsContent(store), before);
    // A name not yet present passes with the same tariff, so the refusals above come from the name
    // alone.
    EXPECT_TRUE(store.checkNewItem(QStringLiteral("A02"), kDefaults).ok());
}

TEST_P(StoreContract, RefusedItemsChangeNothing)
{
    Store &store = openFixture();
    const QByteArray before = itemsContent(store);

    // Each of these three commands has exactly one bad text: '@' in a name, a letter o in a
    // number, or a minus inside a number.
    EXPECT_FALSE(store.addItem(QStringLiteral("B@1"), kDefaults).ok());
    EXPECT_FALSE(store.addItem(QStringLiteral("B1"), {"240", "7o", "30", "20"}).ok());
    EXPECT_FALSE(store.modifyItem(seen(store, gbk("大厅1号")), {"240", "70", "3-0", "20"}).ok());
    EXPECT_EQ(itemsContent(store), before);
}

TEST_P(StoreContract, ModifyingChangesOnlyTheTariffOfAnIdleItem)
{
    Store &store = openFixture();
    const IniSnapshot before = items(store);

    // Only an idle item may be modified here; its status and start time, and the other items'
    // tariffs, must stay as before.
    ASSERT_TRUE(store.modifyItem(seen(store, gbk("包间-豪华")), {"90", "60", "10", "30"}).ok());

    const IniSnapshot after = items(store);
    EXPECT_EQ(readTariff(after, gbk("包间-豪华")), (Tariff{90, 60, 10, 30}));
    EXPECT_EQ(seenItemIn(after, gbk("包间-豪华")), seenItemIn(before, gbk("包间-豪华")));
    EXPECT_EQ(readTariff(after, "A01"), readTariff(before, "A01"));
}

TEST_P(StoreContract, NamesWhoseTrailBytesLookLikeSeparatorsComeBackWhole)
{
    Store &store = open();
    // Trail bytes "@", "[", "]", "\\" and "|": each character is one unit.
    const QStringList names{QStringLiteral("籃球1"), QStringLiteral("縖2"), QStringLiteral("篯3"),
                            QStringLiteral("籠4"), QStringLiteral("縷5")};
    for (const QString &name : names)
        ASSERT_TRUE(store.addItem(name, kDefaults).ok()) << name.toStdString();

    QList<QByteArray> expected;
    for (const QString &name : names)
        expected.append(unicodeToGbk(name));
    // All five names must come back whole and in the order added, compared as their GBK bytes.
    EXPECT_EQ(idleItemsIn(itemsContent(store)), expected);
    // Adding one of them again is refused, so the stored name still matches itself after the round
    // trip.
    EXPECT_FALSE(store.addItem(QStringLiteral("篯3"), kDefaults).ok());
}

TEST_P(StoreContract, RemovingAnIdleItemLeavesTheOthers)
{
    Store &store = openFixture();
    // Only the removed section goes; the rest keep their order.
    ASSERT_TRUE(store.removeItem(seen(store, gbk("大厅1号"))).ok());
    EXPECT_EQ(sectionNamesIn(itemsContent(store)), (QList<QByteArray>{"A01", gbk("包间-豪华")}));
}

// ---- Timing -------------------------------------------------------------------

TEST_P(StoreContract, StartingChangesStatusAndStartTimeAndNothingElse)
{
    Store &store = openFixture();
    const QByteArray item = gbk("大厅1号");
    const IniSnapshot before = items(store);

    // The command gets the SeenItem read before it, which lets the store refuse when the item
    // changed meanwhile (see the changed-elsewhere cases).
    const Result started = store.startTiming(seen(store, item), "2025/07/04 09:05:03");

    ASSERT_TRUE(started.ok()) << started.message().toStdString();
    const IniSnapshot after = items(store);
    EXPECT_EQ(seenItemIn(after, item), (SeenItem{item, storedtext::kInUse, "2025/07/04 09:05:03"}));
    EXPECT_EQ(readTariff(after, item), readTariff(before, item));
    // The item running before stays as it was.
    EXPECT_EQ(seenItemIn(after, "A01"), seenItemIn(before, "A01"));
}

// A use is known by item and start time: a second use starting in the second
// the first was checked out would be taken for it and never billed.
TEST_P(StoreContract, AStartInTheSecondOfTheLastRecordedUseIsRefused)
{
    // The seeded record gives the hall the very start second the new start will ask for.
    const QByteArray item = gbk("大厅1号");
    HistoryRecord recorded = exampleHistoryRecord();
    recorded.fields[HistoryRecord::ItemName] = item;
    recorded.fields[HistoryRecord::StartTime] = "2025/07/04 09:05:03";
    maker().seedRecord(kJuly, recorded);
    Store &store = openFixture();
    const QByteArray before = itemsContent(store);

    const Result refused = store.startTiming(seen(store, item), "2025/07/04 09:05:03");
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(refused.message().contains(QStringLiteral("大厅1号"))) << refused.message().toStdString();
    EXPECT_EQ(itemsContent(store), before);

    // One second later is accepted, so only an exact match of item and start time is refused.
    EXPECT_TRUE(store.startTiming(seen(store, item), "2025/07/04 09:05:04").ok());
}

TEST_P(StoreContract, SwitchMovesTheUseAndExchangesTheTariffs)
{
    Store &store = openFixture();
    const QByteArray hall = gbk("大厅1号");
    const QByteArray room = gbk("包间-豪华");
    const IniSnapshot before = items(store);

    // The room takes A01's status, start time and tariff, and A01 takes the room's tariff and goes
    // idle; all sections keep their places.
    ASSERT_TRUE(store.switchItem(seen(store, "A01"), room).ok());

    const QByteArray content = itemsContent(store);
    const IniSnapshot after = IniSnapshot::fromContent(content);
    EXPECT_EQ(readTariff(after, room), (Tariff{240, 70, 30, 20}));
    EXPECT_EQ(seenItemIn(after, room), (SeenItem{room, storedtext::kInUse, "2025/07/04 14:03:09"}));
    EXPECT_EQ(readTariff(after, "A01"), (Tariff{120, 50, 15, 40}));
    EXPECT_EQ(seenItemIn(after, "A01"), (SeenItem{"A01", storedtext::kIdle, storedtext::kNone}));
    EXPECT_EQ(seenItemIn(after, hall), seenItemIn(before, hall));
    EXPECT_EQ(sectionNamesIn(content), (QList<QByteArray>{"A01", hall, room}));

    // The new item bills the whole use at the tariff the use began with.
    const DateTime start = textToDateTime("2025/07/04 14:03:09");
    // DateTime counts days, so seconds are divided by 86400: 19351 s (5 h 22 min 31 s) after
    // 14:03:09 is 19:25:40, the end time the example record shows below, billed at the tariff
    // moved from A01.
    const HistoryRecord bill = computeBillFromSettings(after, room, start + 19351 / 86400.0);
    EXPECT_EQ(bill.fields[HistoryRecord::TotalFee], gbk("￥100 元"));
}

TEST_P(StoreContract, ASwitchOntoAnItemWithARecordOfTheSameSecondIsRefused)
{
    HistoryRecord hall = exampleHistoryRecord();
    hall.fields[HistoryRecord::ItemName] = gbk("大厅1号");
    maker().seedRecord(kJuly, hall);
    Store &store = openFixture();
    const QByteArray before = itemsContent(store);

    // The switched use keeps its start, 14:03:09, which is also the start in the example record,
    // so on the hall it would match that seeded record and be taken as already billed.
    EXPECT_FALSE(store.switchItem(seen(store, "A01"), gbk("大厅1号")).ok());
    EXPECT_EQ(itemsContent(store), before);
}

// ---- Checkout -----------------------------------------------------------------

TEST_P(StoreContract, CheckoutStoresTheRecordThenPutsTheItemBackToIdle)
{
    Store &store = openFixture();

    // After one checkout there is one month file, which must equal the fixture byte for byte, and
    // the item must be idle with no start time.
    const CheckoutOutcome outcome = store.checkOut(seen(store, "A01"), exampleHistoryRecord());

    EXPECT_EQ(outcome.step, CheckoutStep::Done);
    EXPECT_TRUE(outcome.message.isEmpty());
    EXPECT_EQ(store.historyMonths(), QList<QByteArray>{kJuly});
    EXPECT_EQ(month(store, kJuly), fixtureBytes("202507.WD.txt"));
    EXPECT_EQ(seen(store, "A01"), (SeenItem{"A01", storedtext::kIdle, storedtext::kNone}));
}

TEST_P(StoreContract, AUseWithItsRecordIsOnlyReturnedToIdle)
{
    // The record is in this month, or in last month of a copy started then.
    for (const QByteArray &recordedIn : {kJuly, kJune}) {
        SCOPED_TRACE(recordedIn.toStdString());
        // Each month case gets new data, so the June case cannot see the July record.
        fresh();
        maker().seedRecord(recordedIn, exampleHistoryRecord());
        Store &store = openFixture();
        HistoryRecord again = exampleHistoryRecord();
        // The second bill differs in end time and fee, so the message shows which bill was
        // reported.
        again.fields[HistoryRecord::EndTime] = "2025/07/04 20:00:00";
        again.fields[HistoryRecord::TotalFee] = gbk("￥110 元");

        const CheckoutOutcome outcome = store.checkOut(seen(store, "A01"), again);

        EXPECT_EQ(outcome.step, CheckoutStep::AlreadyRecorded);
        // What was recorded then, not the bill of now.
        EXPECT_TRUE(outcome.message.contains(QStringLiteral("￥100 元"))) << outcome.message.toStdString();
        EXPECT_TRUE(outcome.message.contains(QStringLiteral("2025/07/04 19:25:40")));
        EXPECT_FALSE(outcome.message.contains(QStringLiteral("￥110 元")));
        // There is still one record, so the second checkout stored nothing.
        EXPECT_EQ(recordCount(store), 1);
        EXPECT_EQ(valueOf(store, "A01", storedtext::kStatusKey), QByteArray(storedtext::kIdle));
    }
}

TEST_P(StoreContract, AnotherUseOfTheSameItemIsRecordedAsUsual)
{
    HistoryRecord earlier = exampleHistoryRecord();
    // A different start time makes this another use of A01, so checking out the running use stores
    // a second record.
    earlier.fields[HistoryRecord::StartTime] = "2025/07/04 08:00:00";
    maker().seedRecord(kJuly, earlier);
    Store &store = openFixture();

    EXPECT_EQ(store.checkOut(seen(store, "A01"), exampleHistoryRecord()).step, CheckoutStep::Done);
    EXPECT_EQ(recordCount(store), 2);
}

TEST_P(StoreContract, TheUsesWithARecordAreFoundWhereverTheyWereRecorded)
{
    // A use recorded last month (a copy started then) is found like one of
    // this month; another use of the same item, or the same start on another
    // item, is not.
    HistoryRecord june = exampleHistoryRecord();
    june.fields[HistoryRecord::StartTime] = "2025/06/30 22:00:00";
    maker().seedRecord(kJune, june);
    Store &store = openFixture();
    ASSERT_EQ(store.checkOut(seen(store, "A01"), exampleHistoryRecord()).step, CheckoutStep::Done);
    const QByteArray july = exampleHistoryRecord().fields[HistoryRecord::StartTime];
    const QList<Store::UseTexts> uses{
        {"A01", july}, {"A01", "2025/06/30 22:00:00"}, {"A01", "2025/07/04 14:03:10"}, {gbk("大厅1号"), july},
        {"A01", july},  // asked twice
    };

    QList<bool> recorded;
    // Answers come back one for each use asked, in the order asked, duplicates included.
    ASSERT_TRUE(store.findRecordedUses(uses, recorded).ok());

    // The answers, in order: the July use just checked out, the June use seeded, a start one
    // second off, the same start on the hall, and the repeat answered again.
    EXPECT_EQ(recorded, (QList<bool>{true, true, false, false, true}));
}

// ---- Start-up recovery --------------------------------------------------------

TEST_P(StoreContract, RecoveryReturnsRecordedRunningItemsToIdleAndSaysWhich)
{
    const QByteArray hall = gbk("大厅1号");
    HistoryRecord hallRecord = exampleHistoryRecord();
    hallRecord.fields[HistoryRecord::ItemName] = hall;
    hallRecord.fields[HistoryRecord::StartTime] = "2025/07/04 15:00:00";
    Store &store = openFixture();
    ASSERT_TRUE(store.startTiming(seen(store, hall), "2025/07/04 15:00:00").ok());
    ASSERT_TRUE(store.startTiming(seen(store, gbk("包间-豪华")), "2025/07/04 16:00:00").ok());
    // Two checkouts that stopped after storing their records.
    maker().seedRecord(kJuly, exampleHistoryRecord());
    maker().seedRecord(kJuly, hallRecord);
    // The month as it was before recovery, to show that recovery writes no records.
    const QByteArray history = month(store, kJuly);

    const RecoveryReport report = store.recover();

    ASSERT_TRUE(report.result.ok()) << report.result.message().toStdString();
    // These are the two items whose running item and start time match a seeded record; the room's
    // 16:00 use matches none.
    EXPECT_EQ(report.returnedToIdle, (QList<QByteArray>{"A01", hall}));
    const QString message = recoveryMessage(report);
    EXPECT_TRUE(message.contains(QStringLiteral("“A01”、“大厅1号”"))) << message.toStdString();
    EXPECT_EQ(valueOf(store, "A01", storedtext::kStatusKey), QByteArray(storedtext::kIdle));
    EXPECT_EQ(valueOf(store, "大厅1号", storedtext::kStartTimeKey), QByteArray(storedtext::kNone));
    // The use without a record goes on.
    EXPECT_EQ(valueOf(store, "包间-豪华", storedtext::kStatusKey), QByteArray(storedtext::kInUse));
    EXPECT_EQ(month(store, kJuly), history);

    // A second recovery finds nothing to return and gives an empty message, so running it again
    // changes nothing.
    const RecoveryReport nothingLeft = store.recover();
    EXPECT_TRUE(nothingLeft.returnedToIdle.isEmpty());
    EXPECT_TRUE(recoveryMessage(nothingLeft).isEmpty());
}

// ---- A command goes on only while its item is as the operator saw it ---------

const QByteArray kSecondStart = "2025/07/04 20:00:00";

// What another desk did between the operator's look and the command.
struct ChangedElsewhereCase {
    // The name is shown by SCOPED_TRACE to tell which case failed.
    const char *name;
    std::function<void(Store &other)> meanwhile;
    // The command, run on what was seen before `meanwhile`.
    std::function<Result(Store &store, const QMap<QByteArray, SeenItem> &seen)> command;
    const char *told;  // UTF-8 text of the refusal
};

// This is a free function, unlike seen(), so the cases can call it on the other desk.
SeenItem seenBy(Store &store, const QByteArray &name)
{
    QByteArray content;
    EXPECT_TRUE(store.readItems(content).ok());
    return seenItemIn(IniSnapshot::fromContent(content), name);
}

void endUseElsewhere(Store &other)
{
    // An ASSERT in a void helper returns from the helper only; the failure is recorded and the
    // test goes on.
    ASSERT_TRUE(other.returnItemToIdle(seenBy(other, "A01")).ok());
}

void endAndStartElsewhere(Store &other)
{
    endUseElsewhere(other);
    ASSERT_TRUE(other.startTiming(seenBy(other, "A01"), kSecondStart).ok());
}

void startElsewhere(Store &other, const QByteArray &item)
{
    ASSERT_TRUE(other.startTiming(seenBy(other, item), kSecondStart).ok());
}

Result checkOutAsResult(Store &store, const SeenItem &seen)
{
    // The bill carries the seen start time, so a refusal can come only from the store having
    // changed, not from a mismatched bill.
    HistoryRecord bill = exampleHistoryRecord();
    bill.fields[HistoryRecord::StartTime] = seen.startTime;
    const CheckoutOutcome outcome = store.checkOut(seen, bill);
    // Any other step, AlreadyRecorded included, fails here.
    EXPECT_TRUE(outcome.step == CheckoutStep::ChangedElsewhere || outcome.step == CheckoutStep::Done);
    // Done becomes success, which the table test then fails, since every case expects a refusal.
    return outcome.step == CheckoutStep::Done ? Result::success() : Result::failure(outcome.message);
}

QList<ChangedElsewhereCase> changedElsewhereCases()
{
    using Seen = const QMap<QByteArray, SeenItem> &;
    // Here seen is a const QMap, so operator[] returns a default-built SeenItem for a missing key
    // instead of inserting one.
    const auto checkOutA01 = [](Store &store, Seen seen) { return checkOutAsResult(store, seen["A01"]); };
    // B01 is idle in the table's data, so this switch would succeed if nothing had changed.
    const auto switchA01 = [](Store &store, Seen seen) { return store.switchItem(seen["A01"], "B01"); };
    return {
        {"checkout after another desk checked out and started again", endAndStartElsewhere, checkOutA01,
         "已被其他电脑结账，并已重新开始计时（开始于 2025/07/04 20:00:00）"},
        {"checkout after another desk checked out", endUseElsewhere, checkOutA01, "已被其他电脑结账"},
        {"checkout after another desk switched the use away",
         [](Store &other) { ASSERT_TRUE(other.switchItem(seenBy(other, "A01"), "B01").ok()); }, checkOutA01,
         "已被其他电脑结账"},
        {"checkout of a deleted item",
         [](Store &other) {
             endUseElsewhere(other);
             ASSERT_TRUE(other.removeItem(seenBy(other, "A01")).ok());
         },
         checkOutA01, "已被其他电脑删除"},
        {"end without bill after another desk started again", endAndStartElsewhere,
         [](Store &store, Seen seen) { return store.returnItemToIdle(seen["A01"]); }, "重新开始计时"},
        {"start of an item another desk started", [](Store &other) { startElsewhere(other, "B01"); },
         [](Store &store, Seen seen) { return store.startTiming(seen["B01"], "2025/07/04 20:00:05"); },
         "已被其他电脑开始计时（开始于 2025/07/04 20:00:00）"},
        {"modify of an item another desk started", [](Store &other) { startElsewhere(other, "B01"); },
         [](Store &store, Seen seen) { return store.modifyItem(seen["B01"], kDefaults); }, "已被其他电脑开始计时"},
        {"delete of an item another desk started", [](Store &other) { startElsewhere(other, "B01"); },
         [](Store &store, Seen seen) { return store.removeItem(seen["B01"]); }, "已被其他电脑开始计时"},
        {"switch of a use another desk checked out", endUseElsewhere, switchA01, "已被其他电脑结账"},
        {"switch onto an item another desk started", [](Store &other) { startElsewhere(other, "B01"); },
         switchA01, "“B01”已不再空闲"},
        {"switch onto an item another desk deleted",
         [](Store &other) { ASSERT_TRUE(other.removeItem(seenBy(other, "B01")).ok()); }, switchA01,
         "“B01”已被其他电脑删除"},
    };
}

TEST_P(StoreContract, ACommandOnWhatNoLongerIsChangesNothingAndSaysWhat)
{
    for (const ChangedElsewhereCase &c : changedElsewhereCases()) {
        SCOPED_TRACE(c.name);
        // Each case starts on new data with no desks left open from the case before.
        fresh();
        // A01 running since 14:03:09 and B01 idle are written out here, so the cases do not depend
        // on the fixture.
        Store &store = open(gbk("[A01]\r\n初始时段=240\r\n初始费用=70\r\n最小单位=30\r\n超时单价=20\r\n"
                                "状态=使用中\r\n开始时间=2025/07/04 14:03:09\r\n"
                                "[B01]\r\n初始时段=60\r\n初始费用=10\r\n最小单位=30\r\n超时单价=20\r\n"
                                "状态=空闲中\r\n开始时间=无\r\n"));
        // This is the view taken before the other desk acts, and every command runs on it.
        const QMap<QByteArray, SeenItem> seenThen{{"A01", seen(store, "A01")}, {"B01", seen(store, "B01")}};
        // The second desk opens on the same data after seeding, and its change is what the first
        // desk's command must notice.
        c.meanwhile(otherDesk());
        // This is read after the other desk acted, so the comparison checks only that the refused
        // command changed nothing.
        const QByteArray before = itemsContent(store);

        const Result result = c.command(store, seenThen);

        EXPECT_FALSE(result.ok());
        EXPECT_TRUE(result.message().contains(QString::fromUtf8(c.told))) << result.message().toStdString();
        // Every refusal must also say that nothing was changed.
        EXPECT_TRUE(result.message().contains(QStringLiteral("没有做任何更改")));
        EXPECT_EQ(itemsContent(store), before);
        // No meanwhile action checks out with a bill, so any record here could only come from the
        // refused command.
        EXPECT_EQ(recordCount(store), 0);
    }
}

TEST_P(StoreContract, ARecoveredCheckoutStillEndsItsOwnUse)
{
    // The record stored, the item still running the same use: the checkout
    // that a crash cut short is finished, not refused.
    maker().seedRecord(kJuly, exampleHistoryRecord());
    Store &store = openFixture();

    // The seeded record matches A01's running item and start time, so the checkout is not refused:
    // it ends as AlreadyRecorded and returns the item to idle.
    EXPECT_EQ(store.checkOut(seen(store, "A01"), exampleHistoryRecord()).step, CheckoutStep::AlreadyRecorded);
    EXPECT_EQ(valueOf(store, "A01", storedtext::kStatusKey), QByteArray(storedtext::kIdle));
}

// ---- What the list and the history window read ------------------------------

TEST_P(StoreContract, TheListsLookTellsAnUnchangedStoreAndAChangedOne)
{
    Store &store = openFixture();
    // With an empty known content the first look always reads, and it returns what readItems
    // returns.
    const StableRead first = store.lookAtItems({});
    ASSERT_EQ(first.outcome, StableRead::Outcome::Read);
    EXPECT_EQ(first.content, itemsContent(store));

    // Passing the content just read lets the look report that the store is unchanged.
    const StableRead again = store.lookAtItems(first.content);
    EXPECT_EQ(again.outcome, StableRead::Outcome::Read);
    EXPECT_TRUE(again.sameAsKnown);

    // A start made on the other desk must show on this desk's next look, together with the new
    // content.
    ASSERT_TRUE(otherDesk().startTiming(seenBy(store, gbk("大厅1号")), kSecondStart).ok());
    const StableRead changed = store.lookAtItems(first.content);
    EXPECT_EQ(changed.outcome, StableRead::Outcome::Read);
    EXPECT_FALSE(changed.sameAsKnown);
    EXPECT_EQ(IniSnapshot::fromContent(changed.content).value(gbk("大厅1号"), storedtext::kStartTimeKey),
              kSecondStart);
}

TEST_P(StoreContract, MonthsAreListedOldestFirstAndAMonthWithoutRecordsIsEmpty)
{
    maker().seedRecord(kJuly, exampleHistoryRecord());
    maker().seedRecord("202412.WD", exampleHistoryRecord());
    maker().seedRecord(kJune, exampleHistoryRecord());
    Store &store = openFixture();

    // Months are listed oldest first whatever the seeding order; year before month in the name
    // puts 202412 ahead of 202506.
    EXPECT_EQ(store.historyMonths(), (QList<QByteArray>{"202412.WD", kJune, kJuly}));
    EXPECT_EQ(month(store, kJuly), fixtureBytes("202507.WD.txt"));
    // A month never seeded reads as empty content, and month() also requires the read itself to
    // succeed.
    EXPECT_TRUE(month(store, "202501.WD").isEmpty());
}

// The name generator gives each kind its own test name ending in the kind's name, e.g.
// Stores/StoreContract.X/Files.
INSTANTIATE_TEST_SUITE_P(Stores, StoreContract, testing::ValuesIn(kStoreKinds),
                         [](const testing::TestParamInfo<StoreKind> &info) { return std::string(info.param.name); });

} // namespace
