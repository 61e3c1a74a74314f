/*
 * Tests for the item commands. The first tests check item names and tariff texts through lists of
 * cases, where a refusal must name the failing character or key. The other tests run add, modify,
 * idle listing, switch and checkout on a fresh TestStorage settings file, mostly written as GBK.
 * They compare the resulting bytes with fixtures or with the bytes from before the call. Blocked
 * paths are folders created where a file should be, which makes the file writes fail so the error
 * paths can be checked.
 */
#include "items/item_commands.h"

#include "billing/bill.h"
#include "foundation/codepage.h"
#include "foundation/datetime.h"
#include "foundation/ini.h"
#include "foundation/item_store.h"
#include "foundation/stored_texts.h"
#include "history/history_file.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

// Tariff texts in field order: initial period, initial fee, minimum unit, overtime price (the
// order PrintTo prints them). They serve adds where the tariff is not under test, and they are the
// tariff the fixture's A01 runs on.
const TariffTexts kDefaults{"240", "70", "30", "20"};

// Reads a new snapshot of the whole file on every call. Only the section name is converted to GBK
// here; the key is passed as given.
QByteArray value(const QByteArray &path, const char *section, const char *key)
{
    return IniSnapshot::read(path).value(gbk(section), key);
}

struct NameCase {
    // Written in UTF-8 here; each test converts it with QString::fromUtf8 before checking.
    const char *name;     // UTF-8
    // Only a fragment of the message, so the test checks containment and the rest of the wording
    // may change.
    const char *refused;  // UTF-8 text the message must contain; nullptr when accepted
};

// Lets gtest show the tried name for a failing case instead of the raw bytes of the struct.
void PrintTo(const NameCase &c, std::ostream *os) { *os << '"' << c.name << '"'; }

class ItemNameTest : public testing::TestWithParam<NameCase> {};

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

// Leading, trailing and ideographic blanks all report 空格. Both "\n" and "\r\n" report 换行符. A tab
// is named by its code point. The Thai letter and the emoji are named as the character itself in
// quotes.
INSTANTIATE_TEST_SUITE_P(
        Names, ItemNameTest,
        testing::Values(NameCase{"A01", nullptr}, NameCase{"大厅1号", nullptr},
                        NameCase{"包间-豪华", nullptr}, NameCase{"VIP 2", nullptr},
                        NameCase{"€1", nullptr},  // the euro sign is GBK 0x80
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

// Prints the four texts joined by "/", so a failing case reads like 240/70/30/20.
void PrintTo(const TariffCase &c, std::ostream *os)
{
    *os << c.tariff.initialPeriod.constData() << '/' << c.tariff.initialFee.constData() << '/'
        << c.tariff.minimumUnit.constData() << '/' << c.tariff.overtimePrice.constData();
}

class TariffTextTest : public testing::TestWithParam<TariffCase> {};

TEST_P(TariffTextTest, AcceptsOnlyWholeNumbersWithin32Bits)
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
}

// Each refused case has exactly one bad field, so the key in the message identifies it. The bounds
// are the signed 32-bit limits: -2147483648 and 2147483647 pass, while one past either end fails.
// Leading zeros and a minus sign pass; a plus sign, blanks, letters, an empty text and a decimal
// point fail.
INSTANTIATE_TEST_SUITE_P(
        Tariffs, TariffTextTest,
        testing::Values(TariffCase{{"240", "70", "30", "20"}, nullptr},
                        TariffCase{{"0", "0", "0", "0"}, nullptr},
                        TariffCase{{"-5", "007", "1", "2147483647"}, nullptr},
                        TariffCase{{"-2147483648", "1", "1", "1"}, nullptr},
                        TariffCase{{"2147483648", "1", "1", "1"}, "初始时段"},
                        TariffCase{{"1", "-2147483649", "1", "1"}, "初始费用"},
                        TariffCase{{"1", "1", "-", "1"}, "最小单位"},
                        TariffCase{{"1", "1", "1", "1-2"}, "超时单价"},
                        TariffCase{{"12a", "1", "1", "1"}, "初始时段"},
                        TariffCase{{" 12", "1", "1", "1"}, "初始时段"},
                        TariffCase{{"+12", "1", "1", "1"}, "初始时段"},
                        TariffCase{{"1", "", "1", "1"}, "初始费用"},
                        TariffCase{{"1", "1", "1", "1.5"}, "超时单价"}));

// A new storage folder for each test. settings must be declared after storage because its
// initializer reads storage's path.
class ItemCommandsTest : public testing::Test {
protected:
    TestStorage storage;
    QByteArray settings = storage.settingsPath();
};

// The fixture bytes pin down everything the writes produce: section order, key order, the line
// ends and the GBK encoding.
TEST_F(ItemCommandsTest, AddingTheFixtureItemsKeyByKeyGivesTheFixtureBytes)
{
    ASSERT_TRUE(addItem(settings, QStringLiteral("A01"), kDefaults).ok());
    ASSERT_TRUE(addItem(settings, QStringLiteral("大厅1号"), kDefaults).ok());
    ASSERT_TRUE(addItem(settings, QStringLiteral("包间-豪华"), {"120", "50", "15", "40"}).ok());
    ASSERT_TRUE(writeIniValue(settings, "A01", storedtext::kStatusKey, storedtext::kInUse).ok());
    ASSERT_TRUE(writeIniValue(settings, "A01", storedtext::kStartTimeKey, "2025/07/04 14:03:09").ok());

    EXPECT_EQ(storage.settingsBytes(), fixtureBytes("ROOMSETTING.ini"));
}

// "a01" collides with "A01", so the check ignores ASCII case. The message quotes the name as
// typed.
TEST_F(ItemCommandsTest, AddingRefusesAnExistingNameWhateverItsAsciiCase)
{
    storage.copySettingsFixture();
    const QByteArray before = storage.settingsBytes();

    for (const char *name : {"A01", "a01", "大厅1号"}) {
        const Result added = addItem(settings, QString::fromUtf8(name), kDefaults);
        EXPECT_FALSE(added.ok()) << name;
        EXPECT_TRUE(added.message().contains(QString::fromUtf8(name))) << added.message().toStdString();
    }
    // The running item keeps its start time.
    EXPECT_EQ(storage.settingsBytes(), before);
}

TEST_F(ItemCommandsTest, RefusedItemsWriteNothing)
{
    storage.copySettingsFixture();
    const QByteArray before = storage.settingsBytes();

    // Each of these calls fails for one reason: "@" in the name, the letter o in the fee, and "-"
    // inside the minimum unit.
    EXPECT_FALSE(addItem(settings, QStringLiteral("B@1"), kDefaults).ok());
    EXPECT_FALSE(addItem(settings, QStringLiteral("B1"), {"240", "7o", "30", "20"}).ok());
    EXPECT_FALSE(modifyItem(settings, gbk("大厅1号"), {"240", "70", "3-0", "20"}).ok());
    EXPECT_EQ(storage.settingsBytes(), before);
}

TEST_F(ItemCommandsTest, ModifyingRewritesTheTariffInPlaceAndLeavesTheItemIdle)
{
    storage.copySettingsFixture();
    const QByteArray before = storage.settingsBytes();

    ASSERT_TRUE(modifyItem(settings, gbk("包间-豪华"), {"90", "60", "10", "30"}).ok());

    const QByteArray after = storage.settingsBytes();
    // QByteArray::replace changes every match, so this expectation holds only if these four value
    // lines occur just in 包间-豪华. The order is also safe: no new value (=90, =60, =10, =30) matches
    // a pattern applied after it.
    const QByteArray expected = QByteArray(before).replace(gbk("=120\r\n"), "=90\r\n")
                                        .replace(gbk("=50\r\n"), "=60\r\n")
                                        .replace(gbk("=15\r\n"), "=10\r\n")
                                        .replace(gbk("=40\r\n"), "=30\r\n");
    EXPECT_EQ(after, expected);
}

TEST_F(ItemCommandsTest, IdleItemsAreThoseWhoseStatusIsExactlyIdleInFileOrder)
{
    // R1 is in use, Q1's status is only a prefix of 空闲中, and N1 has no status key, so all three
    // are left out.
    storage.writeSettings(gbk("[X1]\r\n状态=空闲中\r\n"
                              "[R1]\r\n状态=使用中\r\n"
                              "[Q1]\r\n状态=空闲\r\n"
                              "[N1]\r\n初始时段=240\r\n"
                              "[B2]\r\n状态=空闲中\r\n"
                              "[A3]\r\n状态=空闲中\r\n"));

    // B2 comes before A3: the list keeps the file's order and does not sort.
    EXPECT_EQ(listIdleItems(settings), (QList<QByteArray>{"X1", "B2", "A3"}));
}

TEST_F(ItemCommandsTest, SwitchMovesTheUseAndExchangesTheTariffs)
{
    storage.copySettingsFixture();
    const QByteArray hall = gbk("大厅1号");
    const QByteArray room = gbk("包间-豪华");
    // The hall's start time is kept before the switch, to show that the switch touches only the
    // two items involved.
    const QByteArray hallBefore = IniSnapshot::read(settings).value(hall, storedtext::kStartTimeKey);

    ASSERT_TRUE(switchItem(settings, "A01", room).ok());

    const IniSnapshot after = IniSnapshot::read(settings);
    const auto keys = {storedtext::kInitialPeriodKey, storedtext::kInitialFeeKey,
                       storedtext::kMinimumUnitKey, storedtext::kOvertimePriceKey,
                       storedtext::kStatusKey, storedtext::kStartTimeKey};
    // Before the switch A01 ran on 240/70/30/20 from the fixture and the room was idle on
    // 120/50/15/40. The room takes over A01's tariff, status and start time.
    const QList<QByteArray> roomValues{"240", "70", "30", "20", storedtext::kInUse, "2025/07/04 14:03:09"};
    // A01 gets the room's former tariff and goes back to idle with no start time.
    const QList<QByteArray> sourceValues{"120", "50", "15", "40", storedtext::kIdle, storedtext::kNone};
    int i = 0;
    for (const char *key : keys) {
        EXPECT_EQ(after.value(room, key), roomValues[i]) << gbkToUnicode(key).toStdString();
        EXPECT_EQ(after.value("A01", key), sourceValues[i]) << gbkToUnicode(key).toStdString();
        ++i;
    }
    EXPECT_EQ(after.value(hall, storedtext::kStartTimeKey), hallBefore);
    // Section order is unchanged, so the switch rewrites values in place.
    EXPECT_EQ(listSectionNames(settings), (QList<QByteArray>{"A01", hall, room}));

    // The new item bills the whole use at the tariff the use began with.
    const DateTime start = textToDateTime("2025/07/04 14:03:09");
    // DateTime counts in days, so 19351 s (5 h 22 min 31 s) is added as a fraction of a day. ￥100
    // 元 is the total for the 240/70/30/20 tariff the use began with, not for the room's old one.
    const HistoryRecord bill = computeBillFromSettings(room, start + 19351 / 86400.0);
    EXPECT_EQ(bill.fields[HistoryRecord::StartTime], QByteArray("2025/07/04 14:03:09"));
    EXPECT_EQ(bill.fields[HistoryRecord::TotalFee], gbk("￥100 元"));
}

TEST_F(ItemCommandsTest, NamesWhoseTrailBytesLookLikeSeparatorsComeBackWhole)
{
    // Trail bytes "@", "[", "]", "\\" and "|": each character is one unit.
    const QStringList names{QStringLiteral("籃球1"), QStringLiteral("縖2"), QStringLiteral("篯3"),
                            QStringLiteral("籠4"), QStringLiteral("縷5")};
    for (const QString &name : names)
        ASSERT_TRUE(addItem(settings, name, kDefaults).ok()) << name.toStdString();

    QList<QByteArray> expected;
    for (const QString &name : names)
        expected.append(unicodeToGbk(name));
    // Each name comes back as exactly its own GBK bytes. The duplicate check at the end also
    // matches "篯3" whole.
    EXPECT_EQ(listIdleItems(settings), expected);
    EXPECT_FALSE(addItem(settings, QStringLiteral("篯3"), kDefaults).ok());
}

TEST_F(ItemCommandsTest, WritesThatFailAreReportedWithTheFileAndTheItem)
{
    // A folder where the settings file should be: no rewrite can replace it.
    const QByteArray blocked = storage.folder() + "blocked.ini";
    ASSERT_TRUE(QDir().mkpath(QString::fromUtf8(blocked)));

    // All four calls run while the initializer list is built, before the loop checks any of them.
    // For switchItem, "B1" is the target item.
    for (const Result &failed : {addItem(blocked, QStringLiteral("B1"), kDefaults),
                                 modifyItem(blocked, "B1", kDefaults),
                                 returnItemToIdle(blocked, "B1"),
                                 switchItem(blocked, "A01", "B1")}) {
        EXPECT_FALSE(failed.ok());
        EXPECT_TRUE(failed.message().contains(QStringLiteral("B1"))) << failed.message().toStdString();
        EXPECT_TRUE(failed.message().contains(QStringLiteral("blocked.ini")))
                << failed.message().toStdString();
    }
}

TEST_F(ItemCommandsTest, CheckoutStoresTheRecordThenPutsTheItemBackToIdle)
{
    storage.copySettingsFixture();

    // The record is written before the item is freed, so a failure can never leave the item idle
    // with its record lost.
    const CheckoutOutcome outcome = checkOutItem(settings, storage.historyPath(), "A01", exampleHistoryRecord());

    EXPECT_EQ(outcome.step, CheckoutStep::Done);
    EXPECT_TRUE(outcome.message.isEmpty());
    // The history file starts empty, so after the checkout it holds exactly the fixture's single
    // record.
    EXPECT_EQ(readFileBytes(storage.historyPath()), fixtureBytes("202507.WD.txt"));
    EXPECT_EQ(value(settings, "A01", storedtext::kStatusKey), QByteArray(storedtext::kIdle));
    EXPECT_EQ(value(settings, "A01", storedtext::kStartTimeKey), QByteArray(storedtext::kNone));
}

TEST_F(ItemCommandsTest, CheckoutWhoseRecordCannotBeStoredLeavesTheItemRunning)
{
    storage.copySettingsFixture();
    const QByteArray before = storage.settingsBytes();
    // A folder at the history path makes the record's write fail.
    const QByteArray blockedHistory = storage.folder() + "History/blocked.WD.txt";
    ASSERT_TRUE(QDir().mkpath(QString::fromUtf8(blockedHistory)));

    const CheckoutOutcome outcome = checkOutItem(settings, blockedHistory, "A01", exampleHistoryRecord());

    EXPECT_EQ(outcome.step, CheckoutStep::RecordNotStored);
    EXPECT_TRUE(outcome.message.contains(QStringLiteral("blocked.WD.txt"))) << outcome.message.toStdString();
    // The settings are unchanged, so A01 stays in use and the checkout can be repeated.
    EXPECT_EQ(storage.settingsBytes(), before);
}

TEST_F(ItemCommandsTest, CheckoutSaysSoWhenTheRecordIsStoredButTheItemStaysRunning)
{
    const QByteArray blocked = storage.folder() + "blocked.ini";
    ASSERT_TRUE(QDir().mkpath(QString::fromUtf8(blocked)));

    const CheckoutOutcome outcome = checkOutItem(blocked, storage.historyPath(), "A01", exampleHistoryRecord());

    EXPECT_EQ(outcome.step, CheckoutStep::RecordStoredItemBusy);
    // Here the record is already stored, so the message must warn against checking out again,
    // which would store the record twice.
    EXPECT_TRUE(outcome.message.contains(QStringLiteral("不要再次结账"))) << outcome.message.toStdString();
    EXPECT_EQ(readFileBytes(storage.historyPath()), fixtureBytes("202507.WD.txt"));
}

} // namespace
