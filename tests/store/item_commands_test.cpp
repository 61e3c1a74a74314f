/*
 * Tests the item commands that edit the settings INI file and the monthly history files. The tests
 * cover the name and tariff checks, adding, modifying, listing and removing items, the steps a
 * checkout can end at, and start-up recovery. Most tests compare bytes. Each command's single
 * rewrite must equal its key-by-key writes applied one after another, across a set of unusual
 * files. Adding the fixture items key by key must also reproduce the fixture. Failures are
 * provoked by putting a folder where a file should be, or by a FileSizeLimit. The tests then check
 * which step a checkout reached, that the settings bytes are untouched, and that no second record
 * appears.
 */
#include "store/item_commands.h"

#include "foundation/codepage.h"
#include "foundation/datetime.h"
#include "foundation/files.h"
#include "foundation/ini.h"
#include "foundation/item_store.h"
#include "foundation/store_lock.h"
#include "foundation/stored_texts.h"
#include "history/history_file.h"
#include "store/start_timing.h"
#include "store/store_recovery.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>

namespace {

// Tariff texts in the field order initial period, initial fee, minimum unit, overtime price, as
// PrintTo below prints them.
const TariffTexts kDefaults{"240", "70", "30", "20"};

// Reads one value back through a fresh snapshot of the file. Only the section name goes through
// gbk(); the key is passed as given.
QByteArray value(const QByteArray &path, const char *section, const char *key)
{
    return IniSnapshot::read(path).value(gbk(section), key);
}

struct NameCase {
    const char *name;     // UTF-8
    const char *refused;  // UTF-8 text the message must contain; nullptr when accepted
};

// Lets gtest name each parameter by its text instead of dumping the struct's bytes.
void PrintTo(const NameCase &c, std::ostream *os) { *os << '"' << c.name << '"'; }

class ItemNameTest : public testing::TestWithParam<NameCase> {};

// An accepted name must pass. A refused one must fail with a message containing the case's
// fragment, so the message points at the offending character or problem.
TEST_P(ItemNameTest, RefusesWhatTheFilesCannotHoldNamingTheCharacter)
{
    const NameCase c = GetParam();
    const Result checked = checkItemName(QString::fromUtf8(c.name));
    if (!c.refused) {
        EXPECT_TRUE(checked.ok()) << checked.message().toStdString();
        return;
    }
    EXPECT_FALSE(checked.ok());
    EXPECT_TRUE(checked.message().contains(QString::fromUtf8(c.refused)))
            << checked.message().toStdString();
}

// The euro sign is accepted inside a name but refused at the end. A leading, trailing or
// ideographic blank is refused, as are bracket, pipe, at and equals signs and line breaks. Tab is
// named by its code point. Thai and emoji characters, which GBK cannot encode, are quoted in the
// message.
INSTANTIATE_TEST_SUITE_P(
        Names, ItemNameTest,
        testing::Values(NameCase{"A01", nullptr}, NameCase{"大厅1号", nullptr},
                        NameCase{"包间-豪华", nullptr}, NameCase{"VIP 2", nullptr},
                        NameCase{"€1", nullptr},  // the euro sign is GBK 0x80
                        NameCase{"A€", "以“€”结尾"},  // a lone lead byte would swallow the "]"
                        NameCase{"", "名称"}, NameCase{" A01", "空格"}, NameCase{"A01 ", "空格"},
                        NameCase{"A01\u3000", "空格"},  // ideographic blank
                        NameCase{"A[1", "“[”"}, NameCase{"A]1", "“]”"}, NameCase{"A|1", "“|”"},
                        NameCase{"A@1", "“@”"}, NameCase{"A=1", "“=”"},
                        NameCase{"A\n1", "换行符"}, NameCase{"A\r\n1", "换行符"},
                        NameCase{"A\t1", "U+0009"}, NameCase{"A\u0E01", "“\u0E01”"},  // Thai
                        NameCase{"房\U0001F600", "“\U0001F600”"}));

struct TariffCase {
    TariffTexts tariff;
    const char *refusedKey;  // UTF-8 key named in the message; nullptr when accepted
};

// Prints the four texts joined by slashes, e.g. 240/70/30/20.
void PrintTo(const TariffCase &c, std::ostream *os)
{
    *os << c.tariff.initialPeriod.constData() << '/' << c.tariff.initialFee.constData() << '/'
        << c.tariff.minimumUnit.constData() << '/' << c.tariff.overtimePrice.constData();
}

class TariffTextTest : public testing::TestWithParam<TariffCase> {};

// A refusal must name both the offending field and the allowed range.
TEST_P(TariffTextTest, AcceptsOnlyWholeNumbersFrom0To99999NamingFieldAndRange)
{
    const TariffCase c = GetParam();
    const Result checked = checkTariffTexts(c.tariff);
    if (!c.refusedKey) {
        EXPECT_TRUE(checked.ok()) << checked.message().toStdString();
        return;
    }
    EXPECT_FALSE(checked.ok());
    EXPECT_TRUE(checked.message().contains(QString::fromUtf8(c.refusedKey)))
            << checked.message().toStdString();
    EXPECT_TRUE(checked.message().contains(QStringLiteral("0 到 99999")))
            << checked.message().toStdString();
}

// "007" passes, so leading zeros are allowed. The range check is exact: 99999 passes and 100000
// fails. Values at and beyond the int limits (2147483647, -2147483648, 2147483648, -2147483649)
// are all refused, so overflow cannot wrap a text into range. A sign, a leading blank, an empty
// text, a decimal point and trailing letters are refused. Each refused case has one bad field, and
// that field is the one the message must name.
INSTANTIATE_TEST_SUITE_P(
        Tariffs, TariffTextTest,
        testing::Values(TariffCase{{"240", "70", "30", "20"}, nullptr},
                        TariffCase{{"0", "0", "0", "0"}, nullptr},
                        TariffCase{{"99999", "007", "1", "99999"}, nullptr},
                        TariffCase{{"-5", "1", "1", "1"}, "初始时段"},
                        TariffCase{{"1", "100000", "1", "1"}, "初始费用"},
                        TariffCase{{"1", "1", "1", "2147483647"}, "超时单价"},
                        TariffCase{{"1", "1", "-1", "1"}, "最小单位"},
                        TariffCase{{"-2147483648", "1", "1", "1"}, "初始时段"},
                        TariffCase{{"2147483648", "1", "1", "1"}, "初始时段"},
                        TariffCase{{"1", "-2147483649", "1", "1"}, "初始费用"},
                        TariffCase{{"1", "1", "-", "1"}, "最小单位"},
                        TariffCase{{"1", "1", "1", "1-2"}, "超时单价"},
                        TariffCase{{"12a", "1", "1", "1"}, "初始时段"},
                        TariffCase{{" 12", "1", "1", "1"}, "初始时段"},
                        TariffCase{{"+12", "1", "1", "1"}, "初始时段"},
                        TariffCase{{"1", "", "1", "1"}, "初始费用"},
                        TariffCase{{"1", "1", "1", "1.5"}, "超时单价"}));

// Members initialise in declaration order, so storage exists before settings takes its path.
class ItemCommandsTest : public testing::Test {
protected:
    TestStorage storage;
    QByteArray settings = storage.settingsPath();
};

// Builds the fixture from an empty folder through the commands. Byte equality shows the commands
// lay out sections and keys exactly as the fixture does.
TEST_F(ItemCommandsTest, AddingTheFixtureItemsKeyByKeyGivesTheFixtureBytes)
{
    ASSERT_TRUE(addItem(settings, QStringLiteral("A01"), kDefaults).ok());
    ASSERT_TRUE(addItem(settings, QStringLiteral("大厅1号"), kDefaults).ok());
    ASSERT_TRUE(addItem(settings, QStringLiteral("包间-豪华"), {"120", "50", "15", "40"}).ok());
    // A01's running state comes from plain key writes after the adds.
    ASSERT_TRUE(writeIniValue(settings, "A01", storedtext::kStatusKey, storedtext::kInUse).ok());
    ASSERT_TRUE(writeIniValue(settings, "A01", storedtext::kStartTimeKey, "2025/07/04 14:03:09").ok());

    EXPECT_EQ(storage.settingsBytes(), fixtureBytes("ROOMSETTING.ini"));
}

TEST_F(ItemCommandsTest, ModifyingRewritesTheTariffInPlaceAndLeavesTheItemIdle)
{
    storage.copySettingsFixture();
    const QByteArray before = storage.settingsBytes();

    // The section name is passed in GBK, as it appears in the file.
    ASSERT_TRUE(modifyItem(settings, seenNow(settings, gbk("包间-豪华")), {"90", "60", "10", "30"}).ok());

    const QByteArray after = storage.settingsBytes();
    // Each pattern includes "=" and the line end so that only whole values match, e.g. "=120\r\n"
    // becomes "=90\r\n". QByteArray::replace changes every occurrence, so this relies on each old
    // value appearing once in the fixture.
    const QByteArray expected = QByteArray(before).replace(gbk("=120\r\n"), "=90\r\n")
                                        .replace(gbk("=50\r\n"), "=60\r\n")
                                        .replace(gbk("=15\r\n"), "=10\r\n")
                                        .replace(gbk("=40\r\n"), "=30\r\n");
    EXPECT_EQ(after, expected);
}

TEST_F(ItemCommandsTest, IdleItemsAreThoseWhoseStatusIsExactlyIdleInFileOrder)
{
    // Q1's status is a shorter text than X1's and N1 has no status key, so neither counts as idle.
    storage.writeSettings(gbk("[X1]\r\n状态=空闲中\r\n"
                              "[R1]\r\n状态=使用中\r\n"
                              "[Q1]\r\n状态=空闲\r\n"
                              "[N1]\r\n初始时段=240\r\n"
                              "[B2]\r\n状态=空闲中\r\n"
                              "[A3]\r\n状态=空闲中\r\n"));

    // The expected order is file order, not sorted: B2 comes before A3 only because the file lists
    // it first.
    EXPECT_EQ(listIdleItems(settings), (QList<QByteArray>{"X1", "B2", "A3"}));
}

TEST_F(ItemCommandsTest, WritesThatFailAreReportedWithTheFileAndTheItem)
{
    // A folder where the settings file should be: no rewrite can replace it.
    const QByteArray blocked = storage.folder() + "blocked.ini";
    // mkpath makes a directory at the file's path, so any rewrite that must replace it fails.
    ASSERT_TRUE(QDir().mkpath(QString::fromUtf8(blocked)));

    // All four commands must fail and name both the file and an item. For the switch, the item
    // named is the target B1.
    for (const Result &failed : {addItem(blocked, QStringLiteral("B1"), kDefaults),
                                 modifyItem(blocked, seenNow(blocked, "B1"), kDefaults),
                                 returnItemToIdle(blocked, seenNow(blocked, "B1")),
                                 switchItem(blocked, seenNow(blocked, "A01"), "B1")}) {
        EXPECT_FALSE(failed.ok());
        EXPECT_TRUE(failed.message().contains(QStringLiteral("B1"))) << failed.message().toStdString();
        EXPECT_TRUE(failed.message().contains(QStringLiteral("blocked.ini")))
                << failed.message().toStdString();
    }
}

TEST_F(ItemCommandsTest, CheckoutWhoseRecordCannotBeStoredLeavesTheItemRunning)
{
    storage.copySettingsFixture();
    const QByteArray before = storage.settingsBytes();
    const QByteArray blockedHistory = storage.folder() + "History/blocked.WD.txt";
    // A directory at the history file's path makes appending the record fail.
    ASSERT_TRUE(QDir().mkpath(QString::fromUtf8(blockedHistory)));

    // When the record is not stored, the settings file must stay byte for byte as before, with A01
    // still in use.
    const CheckoutOutcome outcome = checkOutItem(settings, blockedHistory, seenNow(settings, "A01"), exampleHistoryRecord());

    EXPECT_EQ(outcome.step, CheckoutStep::RecordNotStored);
    EXPECT_TRUE(outcome.message.contains(QStringLiteral("blocked.WD.txt"))) << outcome.message.toStdString();
    EXPECT_EQ(storage.settingsBytes(), before);
}

TEST_F(ItemCommandsTest, CheckoutSaysSoWhenTheRecordIsStoredButTheItemStaysRunning)
{
    storage.copySettingsFixture();
    CheckoutOutcome outcome;
    {
        // Room for the record, none for a new settings file: a nearly full disk.
        const FileSizeLimit nearlyFull(200);
        // The size limit lives only inside this block, so the checks below run after nearlyFull
        // has ended.
        outcome = checkOutItem(settings, storage.historyPath(), seenNow(settings, "A01"),
                               exampleHistoryRecord());
    }

    EXPECT_EQ(outcome.step, CheckoutStep::RecordStoredItemBusy);
    // Exactly the fixture's one record is in the history, and A01 is still in use.
    EXPECT_TRUE(outcome.message.contains(QStringLiteral("不会重复记录"))) << outcome.message.toStdString();
    EXPECT_EQ(readFileBytes(storage.historyPath()), fixtureBytes("202507.WD.txt"));
    EXPECT_EQ(value(settings, "A01", storedtext::kStatusKey), QByteArray(storedtext::kInUse));
}

} // namespace

namespace {

// ---- One rewrite per command, byte for byte the single writes -------------

// The writes of a command as the single writes did them one after another.
void writeOneByOne(const QByteArray &path, const QList<IniWrite> &writes)
{
    // ASSERT in a void helper returns only from the helper. The failure is recorded, but the
    // calling test goes on.
    for (const IniWrite &w : writes)
        ASSERT_TRUE(writeIniValue(path, w.section, w.key, w.value).ok());
}

// Reads the file once, so every value comes from before the switch. All six keys go from source to
// target. Then target's four tariff values go back to source, and source becomes idle with no
// start time. The tariffs swap and the use moves.
QList<IniWrite> switchAsSingleWrites(const QByteArray &path, const QByteArray &source,
                                     const QByteArray &target)
{
    const IniSnapshot before = IniSnapshot::read(path);
    const char *keys[] = {storedtext::kInitialPeriodKey, storedtext::kInitialFeeKey,
                          storedtext::kMinimumUnitKey,   storedtext::kOvertimePriceKey,
                          storedtext::kStatusKey,        storedtext::kStartTimeKey};
    QList<IniWrite> writes;
    for (const char *key : keys)
        writes.append({target, key, before.value(source, key)});
    // Only the first four keys are tariff keys; status and start time are not copied back.
    for (int i = 0; i < 4; ++i)
        writes.append({source, keys[i], before.value(target, keys[i])});
    writes.append({source, storedtext::kStatusKey, storedtext::kIdle});
    writes.append({source, storedtext::kStartTimeKey, storedtext::kNone});
    return writes;
}

// The writes that leave an item idle with the given tariff and no start time.
QList<IniWrite> idleItem(const QByteArray &name, const TariffTexts &t)
{
    return {{name, storedtext::kInitialPeriodKey, t.initialPeriod},
            {name, storedtext::kInitialFeeKey, t.initialFee},
            {name, storedtext::kMinimumUnitKey, t.minimumUnit},
            {name, storedtext::kOvertimePriceKey, t.overtimePrice},
            {name, storedtext::kStatusKey, storedtext::kIdle},
            {name, storedtext::kStartTimeKey, storedtext::kNone}};
}

struct OddFile {
    const char *name;
    QByteArray content;
};

// Shapes the combined rewrite must handle exactly as single writes do: the fixture, a section that
// appears twice, lower-case section names, none of the commands' sections, CR-only line ends, and
// a last line with no line end.
QList<OddFile> oddFiles()
{
    return {
        {"sample", fixtureBytes("ROOMSETTING.ini")},
        {"duplicate sections", gbk("[A01]\r\n状态=使用中\r\n开始时间=2025/07/04 14:03:09\r\n[B01]\r\n"
                                   "初始时段=60\r\n[A01]\r\n状态=空闲中\r\n超时单价=9\r\n")},
        {"another case", gbk("[a01]\r\n状态=使用中\r\n开始时间=x\r\n初始费用=5\r\n[b01]\r\n最小单位=15\r\n")},
        {"missing sections", gbk("[Z]\r\nk=v\r\n")},
        {"CR-only lines", gbk("[A01]\r状态=使用中\r开始时间=x\r[B01]\r初始时段=1\r")},
        {"no last line end", gbk("; note\r\n[B01]\r\n初始时段=1\r\n[A01]\r\n状态=使用中")},
    };
}

// run applies the command once. singleWrites derives the equivalent single writes from the
// prepared file.
struct Command {
    const char *name;
    std::function<Result(const QByteArray &)> run;
    std::function<QList<IniWrite>(const QByteArray &)> singleWrites;
    // Puts the items in a state the command accepts (as an operator would
    // find them), written to both files before it runs.
    QList<IniWrite> prepare;
};

// Status-only writes used as preparation, putting A01 or B01 into the state each command needs.
const IniWrite kA01Idle{"A01", storedtext::kStatusKey, storedtext::kIdle};
const IniWrite kA01Running{"A01", storedtext::kStatusKey, storedtext::kInUse};
const IniWrite kB01Idle{"B01", storedtext::kStatusKey, storedtext::kIdle};

QList<Command> commands()
{
    // The lambdas capture tariff by value, so it outlives this function.
    const TariffTexts tariff{"90", "60", "10", "30"};
    return {
        {"start timing", [](const QByteArray &p) { return recordStartTiming(p, seenNow(p, "A01"), "2025/07/04 09:00:00"); },
         [](const QByteArray &) {
             return QList<IniWrite>{{"A01", storedtext::kStatusKey, storedtext::kInUse},
                                    {"A01", storedtext::kStartTimeKey, "2025/07/04 09:00:00"}};
         },
         {kA01Idle}},
        {"return to idle", [](const QByteArray &p) { return returnItemToIdle(p, seenNow(p, "A01")); },
         [](const QByteArray &) {
             return QList<IniWrite>{{"A01", storedtext::kStatusKey, storedtext::kIdle},
                                    {"A01", storedtext::kStartTimeKey, storedtext::kNone}};
         },
         {kA01Running}},
        {"switch", [](const QByteArray &p) { return switchItem(p, seenNow(p, "A01"), "B01"); },
         [](const QByteArray &p) { return switchAsSingleWrites(p, "A01", "B01"); },
         {kA01Running, kB01Idle}},
        {"add", [tariff](const QByteArray &p) { return addItem(p, QStringLiteral("N01"), tariff); },
         [tariff](const QByteArray &) { return idleItem("N01", tariff); },
         {}},
        {"modify", [tariff](const QByteArray &p) { return modifyItem(p, seenNow(p, "A01"), tariff); },
         [tariff](const QByteArray &) { return idleItem("A01", tariff); },
         {kA01Idle}},
    };
}

TEST(CommandRewrites, EqualTheSingleWritesOneAfterAnother)
{
    // Every file is paired with every command, and each pairing gets two scratch copies.
    for (const OddFile &file : oddFiles()) {
        for (const Command &command : commands()) {
            SCOPED_TRACE(std::string(file.name) + " / " + command.name);
            ScratchFile once;
            ScratchFile oneByOne;
            once.write(file.content);
            oneByOne.write(file.content);
            writeOneByOne(once.path(), command.prepare);
            writeOneByOne(oneByOne.path(), command.prepare);

            const Result result = command.run(once.path());
            ASSERT_TRUE(result.ok()) << result.message().toStdString();
            // singleWrites runs after oneByOne's preparation, so the switch derives its values
            // from the prepared state, not the raw file.
            writeOneByOne(oneByOne.path(), command.singleWrites(oneByOne.path()));

            EXPECT_EQ(once.content(), oneByOne.content());
        }
    }
}

TEST(CommandRewrites, DeleteRemovesTheSectionUnderTheLock)
{
    TestStorage storage;
    storage.copySettingsFixture();
    // Removing the middle section must leave the other two in their order.
    ASSERT_TRUE(removeItem(storage.settingsPath(), seenNow(storage.settingsPath(), gbk("大厅1号"))).ok());
    EXPECT_EQ(listSectionNames(storage.settingsPath()), (QList<QByteArray>{"A01", gbk("包间-豪华")}));

    // A folder in the file's place: nothing to remove from.
    const QByteArray blocked = storage.folder() + "blocked.ini";
    ASSERT_TRUE(QDir().mkpath(platformPath(blocked)));
    // The failure message must name the item, A01.
    const Result refused = removeItem(blocked, seenNow(blocked, "A01"));
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(refused.message().contains(QStringLiteral("A01"))) << refused.message().toStdString();
}

// ---- Checkout is idempotent ---------------------------------------------------

class IdempotentCheckoutTest : public ItemCommandsTest {
protected:
    // Runs after ItemCommandsTest's members exist, so storage is ready to receive the fixture.
    void SetUp() override { storage.copySettingsFixture(); }
    // Counts CRLF pairs, i.e. lines ended by CRLF.
    int historyLines(const QByteArray &path) const { return int(readFileBytes(path).count("\r\n")); }
};

TEST_F(IdempotentCheckoutTest, AfterAPartialFailureNoCheckoutStoresASecondRecord)
{
    // The settings file cannot be replaced (a nearly full disk): the record
    // is stored, the item stays running.
    {
        const FileSizeLimit nearlyFull(200);
        // Both checkouts under the limit reach the same step, yet only one line is stored below. A
        // repeat does not append a second record.
        EXPECT_EQ(checkOutItem(settings, storage.historyPath(), seenNow(settings, "A01"),
                               exampleHistoryRecord()).step,
                  CheckoutStep::RecordStoredItemBusy);
        EXPECT_EQ(checkOutItem(settings, storage.historyPath(), seenNow(settings, "A01"),
                               exampleHistoryRecord()).step,
                  CheckoutStep::RecordStoredItemBusy);
    }
    EXPECT_EQ(historyLines(storage.historyPath()), 1);

    // Once the file can be written again, the next checkout ends the use.
    EXPECT_EQ(checkOutItem(settings, storage.historyPath(), seenNow(settings, "A01"), exampleHistoryRecord()).step,
              CheckoutStep::AlreadyRecorded);
    EXPECT_EQ(readFileBytes(storage.historyPath()), fixtureBytes("202507.WD.txt"));
    // The use has ended: A01's start time is the no-value text, and the history still equals the
    // fixture.
    EXPECT_EQ(value(settings, "A01", storedtext::kStartTimeKey), QByteArray(storedtext::kNone));
}

// ---- Start-up recovery --------------------------------------------------------

// A copy started in July checked A01's use (started 2025/07/04) out in
// September: the record went to the July file, as records go to the file of
// the month the copy started in, and the copy died before the settings
// rewrite. Restarted in September, the look-ups still find the record.
TEST(MonthsEnd, ARecordInTheFileOfACopyStartedMonthsBeforeIsFound)
{
    TestStorage storage(45905.0 /* 2025-09-05 */);
    const QByteArray settings = storage.settingsPath();
    const QByteArray july = storage.folder() + "History/202507.WD.txt";
    ASSERT_TRUE(appendHistoryLineTo(july, exampleHistoryRecord().toLine()).ok());
    const QByteArray recorded = readFileBytes(july);

    storage.copySettingsFixture();
    // Recovery must find the July record and return A01 to idle, reporting it.
    const RecoveryReport report = recoverStore(settings, storage.historyPath());
    ASSERT_TRUE(report.result.ok()) << report.result.message().toStdString();
    EXPECT_EQ(report.returnedToIdle, QList<QByteArray>{"A01"});
    EXPECT_EQ(value(settings, "A01", storedtext::kStatusKey), QByteArray(storedtext::kIdle));

    // Copying the fixture again puts A01 back in use for the checkout below.
    storage.copySettingsFixture();
    EXPECT_EQ(checkOutItem(settings, storage.historyPath(), seenNow(settings, "A01"), exampleHistoryRecord()).step,
              CheckoutStep::AlreadyRecorded);
    EXPECT_EQ(readFileBytes(july), recorded);
    // No record was written to the current month's file.
    EXPECT_FALSE(historyFileExists(storage.historyPath())) << "no second record";

    // A switch of the use onto an item with a record of a use of the same
    // second, in that file, is refused.
    storage.copySettingsFixture();
    // A record identical except for the item name, so it matches the other item at the same
    // second.
    HistoryRecord hall = exampleHistoryRecord();
    hall.fields[HistoryRecord::ItemName] = gbk("大厅1号");
    ASSERT_TRUE(appendHistoryLineTo(july, hall.toLine()).ok());
    // The switch is refused and A01 keeps its use.
    EXPECT_FALSE(switchItem(settings, seenNow(settings, "A01"), gbk("大厅1号"), storage.historyPath()).ok());
    EXPECT_EQ(value(settings, "A01", storedtext::kStatusKey), QByteArray(storedtext::kInUse));
}

TEST_F(IdempotentCheckoutTest, RecoveryRemovesOnlyTheTemporaryFilesOfOurRewrites)
{
    const QDir folder(platformPath(storage.folder()));
    // Our pattern is the settings name, ".koravel-", exactly six letters or digits, then ".tmp".
    // The foreign names break it by length (five or seven), a hyphen inside, a missing or extra
    // suffix, another base name, or different letter case.
    const QStringList ours{QStringLiteral("ROOMSETTING.ini.koravel-sKonWB.tmp"),
                           QStringLiteral("ROOMSETTING.ini.koravel-a1B2c3.tmp")};
    // The operator's backups among them: six letters or digits after the
    // name are no mark of ours.
    const QStringList foreign{QStringLiteral("ROOMSETTING.ini.backup"), QStringLiteral("ROOMSETTING.ini.202507"),
                              QStringLiteral("ROOMSETTING.ini.old001"), QStringLiteral("ROOMSETTING.ini.sKonWB"),
                              QStringLiteral("ROOMSETTING.ini.bak"), QStringLiteral("ROOMSETTING.ini.koravel-abc12.tmp"),
                              QStringLiteral("ROOMSETTING.ini.koravel-abcdefg.tmp"),
                              QStringLiteral("ROOMSETTING.ini.koravel-ab-cde.tmp"),
                              QStringLiteral("ROOMSETTING.ini.koravel-abcdef"),
                              QStringLiteral("ROOMSETTING.ini.koravel-abcdef.tmp.old"),
                              QStringLiteral("OTHER.ini.koravel-abcdef.tmp"),
                              QStringLiteral("roomsetting.ini.koravel-abcdef.tmp")};
    // Names are converted with unicodeToGbk before writing.
    for (const QString &name : ours + foreign)
        writeFileBytes(unicodeToGbk(folder.filePath(name)), "x");
    // A directory matching the pattern must survive, so only files are removed.
    ASSERT_TRUE(folder.mkdir(QStringLiteral("ROOMSETTING.ini.koravel-fOlder.tmp")));
    const QByteArray settingsBefore = storage.settingsBytes();

    const RecoveryReport report = recoverStore(settings, storage.historyPath());

    // Both lists are sorted because the report's order is not part of what is checked.
    QStringList removed = report.removedTemporaryFiles;
    removed.sort();
    QStringList expected = ours;
    expected.sort();
    EXPECT_EQ(removed, expected);
    for (const QString &name : ours)
        EXPECT_FALSE(folder.exists(name)) << name.toStdString();
    for (const QString &name : foreign)
        EXPECT_TRUE(folder.exists(name)) << name.toStdString();
    EXPECT_TRUE(folder.exists(QStringLiteral("ROOMSETTING.ini.koravel-fOlder.tmp")));
    // Cleanup must leave the settings file itself unchanged.
    EXPECT_EQ(storage.settingsBytes(), settingsBefore);
}

} // namespace
