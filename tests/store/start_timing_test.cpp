/*
 * Tests recordStartTiming on a real settings file. A successful start rewrites the item's status
 * and start-time lines in place, keeping the section order and the CRLF endings. When the file
 * cannot be written, the call fails, the message names ROOMSETTING.ini, and the item is not left
 * running.
 */
#include "store/start_timing.h"

#include "foundation/files.h"
#include "foundation/ini.h"
#include "foundation/stored_texts.h"
#include "tests/support/test_support.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

const QByteArray kStartTime = "2025/07/04 09:05:03";

TEST(StartTimingTest, KeyLinesReplacedInPlace)
{
    TestStorage storage;
    storage.writeSettings(gbk("[S2]\r\n状态=空闲中\r\n开始时间=无\r\n"));
    ASSERT_TRUE(recordStartTiming(storage.settingsPath(), seenNow(storage.settingsPath(), "S2"), kStartTime).ok());
    EXPECT_EQ(storage.settingsBytes(),
              gbk("[S2]\r\n状态=使用中\r\n开始时间=2025/07/04 09:05:03\r\n"));
}

enum class Obstacle { SettingsPathIsAFolder, FolderMissing };

class StartTimingFailureTest : public testing::TestWithParam<Obstacle> {};

TEST_P(StartTimingFailureTest, ReportsTheFileAndLeavesNoRunningItem)
{
    TestStorage storage;
    QByteArray path = storage.settingsPath();
    // Both obstacles stop the write: a folder at the settings path, or a missing parent folder.
    if (GetParam() == Obstacle::SettingsPathIsAFolder)
        ASSERT_TRUE(QDir().mkpath(platformPath(path)));
    else
        path = storage.folder() + "missing" + kPathSeparator + "ROOMSETTING.ini";

    const Result result = recordStartTiming(path, {"S2", storedtext::kIdle, storedtext::kNone}, kStartTime);

    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.message().contains(QStringLiteral("ROOMSETTING.ini")))
        << result.message().toStdString();
    // This passes whether the read finds nothing or the unchanged idle value, as long as the
    // in-use text was not written.
    EXPECT_NE(readIniValue(path, "S2", storedtext::kStatusKey), storedtext::kInUse);
}

INSTANTIATE_TEST_SUITE_P(Obstacles, StartTimingFailureTest,
                         testing::Values(Obstacle::SettingsPathIsAFolder, Obstacle::FolderMissing));

} // namespace
