/*
 * Exercises the code page 936 conversions in both directions. gbkToUnicode and unicodeToGbk are
 * checked on known pairs, on every code of the two-byte grid, on the user-defined areas that fill
 * the private use area, on single bytes, on broken byte runs and on characters the table lacks.
 * GbkAppender must give, piece by piece, exactly what unicodeToGbk gives. The storedtext constants
 * must be the GBK bytes of their Chinese texts as gbkFromUtf8 makes them.
 */
#include "foundation/codepage.h"
#include "foundation/stored_texts.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// Splits a code into lead byte then trail byte, high byte first: 0xD6D0 gives the two bytes D6 and
// D0.
QByteArray twoBytes(int code)
{
    const char bytes[] = {char(code >> 8), char(code & 0xff)};
    return QByteArray(bytes, 2);
}

// Code points above U+FFFF come out as a surrogate pair, so the string can hold two QChars;
// 0x1F600 gives size 2.
QString character(char32_t codePoint)
{
    return QString::fromUcs4(&codePoint, 1);
}

struct KnownCode {
    QByteArray gbk;
    char32_t unicode;
};

TEST(CodePage936, MapsKnownCodesBothWays)
{
    // Rows run from ASCII through the single bytes 80 and FF to the first code of the grid (8140)
    // and common punctuation. They end with the first and last code of each user-defined area.
    const KnownCode cases[] = {
        {"A", U'A'},
        {"\x7f", U'\x7f'},
        {"\x80", U'€'},
        {"\xff", 0xF8F5},
        {twoBytes(0x8140), U'丂'},
        {twoBytes(0xB0A1), U'啊'},
        {twoBytes(0xD6D0), U'中'},
        {twoBytes(0xA1A1), 0x3000},
        {twoBytes(0xA1A4), 0x00B7},
        {twoBytes(0xA1AA), 0x2014},
        {twoBytes(0xA3A1), 0xFF01},
        {twoBytes(0xA3FE), 0xFFE3},
        // The three user-defined areas, first and last codes.
        {twoBytes(0xAAA1), 0xE000},
        {twoBytes(0xAFFE), 0xE233},
        {twoBytes(0xF8A1), 0xE234},
        {twoBytes(0xFEFE), 0xE4C5},
        {twoBytes(0xA140), 0xE4C6},
        {twoBytes(0xA7A0), 0xE765},
    };
    // Each row is checked both ways, so a mapping that holds in one direction only fails.
    for (const KnownCode &c : cases) {
        SCOPED_TRACE(c.gbk.toHex().constData());
        EXPECT_EQ(gbkToUnicode(c.gbk), character(c.unicode));
        EXPECT_EQ(unicodeToGbk(character(c.unicode)), c.gbk);
    }
}

// Every code of the two-byte grid (lead 81..FE, trail 40..7E and 80..FE) is
// assigned in code page 936, each to a character of its own.
TEST(CodePage936, EveryTwoByteCodeRoundTrips)
{
    // Collects every decoded character so the final count proves no two codes share one.
    QSet<QString> seen;
    for (int lead = 0x81; lead <= 0xfe; ++lead) {
        for (int trail = 0x40; trail <= 0xfe; ++trail) {
            // 7F is no trail byte, so it is left out of the grid.
            if (trail == 0x7f)
                continue;
            const QByteArray code = twoBytes(lead << 8 | trail);
            const QString text = gbkToUnicode(code);
            ASSERT_EQ(text.size(), 1) << code.toHex().constData();
            ASSERT_NE(text.at(0), QChar::ReplacementCharacter) << code.toHex().constData();
            ASSERT_EQ(unicodeToGbk(text), code) << code.toHex().constData();
            seen.insert(text);
        }
    }
    // 126 leads (81..FE) times 190 trails (40..FE is 191 values less 7F) give 23940 distinct
    // characters.
    EXPECT_EQ(seen.size(), 126 * 190);
}

// The user-defined areas fill the private use area from U+E000 row by row:
// AAA1..AFFE, then F8A1..FEFE (trail A1..FE), then A140..A7A0 (trail 40..A0
// without 7F).
TEST(CodePage936, UserDefinedAreasFollowEachOther)
{
    // One counter is shared by the three calls, so the areas must follow each other in this call
    // order with no gap.
    char16_t expected = 0xE000;
    const auto check = [&](int firstLead, int lastLead, int firstTrail, int lastTrail) {
        for (int lead = firstLead; lead <= lastLead; ++lead) {
            for (int trail = firstTrail; trail <= lastTrail; ++trail) {
                if (trail == 0x7f)
                    continue;
                const QByteArray code = twoBytes(lead << 8 | trail);
                ASSERT_EQ(gbkToUnicode(code), QString(QChar(expected))) << code.toHex().constData();
                ++expected;
            }
        }
    };
    // 6 leads by 94 trails: 564 codes, E000..E233.
    check(0xaa, 0xaf, 0xa1, 0xfe);
    // 7 leads by 94 trails: 658 codes, E234..E4C5.
    check(0xf8, 0xfe, 0xa1, 0xfe);
    // 7 leads by 96 trails (40..A0 is 97 values less 7F): 672 codes, E4C6..E765.
    check(0xa1, 0xa7, 0x40, 0xa0);
    // 564 + 658 + 672 = 1894 codes, so the counter ends at E000 + 1894 = E766.
    EXPECT_EQ(expected, 0xE766);
}

// Byte 0 is left out; every other byte below 80 is its own character both ways.
TEST(CodePage936, SingleBytesDecodeToThemselvesOrTheirOwnCharacter)
{
    for (int byte = 1; byte <= 0x7f; ++byte) {
        const QByteArray code(1, char(byte));
        ASSERT_EQ(gbkToUnicode(code), QString(QChar(byte))) << byte;
        ASSERT_EQ(unicodeToGbk(QString(QChar(byte))), code) << byte;
    }
}

// A lead byte without a valid trail becomes one replacement character, and the byte after it is
// decoded on its own rather than swallowed.
TEST(CodePage936, BrokenBytesBecomeReplacementCharacters)
{
    const QString replacement(QChar::ReplacementCharacter);
    struct Case {
        const char *name;
        QByteArray gbk;
        QString expected;
    };
    // Blank (20), DEL, CR and LF lie outside the trail range 40..FE less 7F, so they end the pair.
    // 7C and 41 lie inside it and join the lead byte, though they read as ASCII.
    const Case cases[] = {
        {"lone lead byte at end", "a\x81", QStringLiteral("a") + replacement},
        {"only a lead byte", "\xd6", replacement},
        {"blank is no trail byte", "\x81 b", replacement + QStringLiteral(" b")},
        {"DEL is no trail byte", "\x81\x7f", replacement + QChar(0x7f)},
        {"line end is no trail byte", "\xd6\r\n", replacement + QStringLiteral("\r\n")},
        {"trail byte that looks like a bar", "\x81\x7c|", QString(QChar(0x4E85)) + QStringLiteral("|")},
        {"trail byte that looks like a letter", "\x81\x41" "A", character(U'丄') + QStringLiteral("A")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gbkToUnicode(c.gbk), c.expected);
    }
}

// Each character the table lacks turns into one '?', a surrogate pair included, and isGbkEncodable
// is false for it. A literal '?' and a blank count as encodable.
TEST(CodePage936, CharactersOutsideTheTableBecomeQuestionMarks)
{
    EXPECT_EQ(unicodeToGbk(QStringLiteral("a\u0E01b")), "a?b");
    EXPECT_EQ(unicodeToGbk(QStringLiteral("\uAC00")), "?");
    EXPECT_EQ(unicodeToGbk(character(0x1F600)), "?");
    EXPECT_EQ(unicodeToGbk(QString()), "");
    EXPECT_TRUE(isGbkEncodable(QStringLiteral("中文€ ?")));
    EXPECT_FALSE(isGbkEncodable(QStringLiteral("\u0E01")));
    EXPECT_FALSE(isGbkEncodable(character(0x1F600)));
}

// Pieces appended one after another with one converter give each piece's
// own bytes: ASCII taken byte for byte, the rest converted, nothing carried
// over from one piece to the next.
TEST(GbkAppender, AppendsEachPieceAsUnicodeToGbkConvertsIt)
{
    QString everyAscii;
    for (char16_t c = 0; c < 0x80; ++c)
        everyAscii += QChar(c);
    // Covers the empty piece, all ASCII, Chinese, characters just past ASCII, the euro sign,
    // unencodable characters, a surrogate pair, private-use codes and blanks.
    const QString pieces[] = {
        QString(),
        everyAscii,
        QStringLiteral("包间-豪华"),
        QStringLiteral("\u007f\u00b7é"),           // the last ASCII, then Latin-1 that is not
        QStringLiteral("€"),
        QStringLiteral("a\u0E01b\uAC00"),            // outside the table: "?" each
        character(0x1F600) + QStringLiteral("x"),    // a surrogate pair: one "?"
        character(0xE000) + character(0xE4C5),      // user-defined areas
        QStringLiteral(" 维修 "),
    };
    // Both buffers start with bytes already present, so append must add after them and never clear
    // its target.
    QByteArray expected("kept");
    QByteArray appended("kept");
    // One appender is reused over all pieces, against a fresh one for each piece below.
    GbkAppender appender;
    for (const QString &piece : pieces) {
        SCOPED_TRACE(piece.toStdString());
        QByteArray alone;
        GbkAppender().append(alone, piece);
        EXPECT_EQ(alone, unicodeToGbk(piece));
        expected += unicodeToGbk(piece);
        appender.append(appended, piece);
        // After each step the running buffer must equal the joined per-piece bytes, which shows
        // nothing is carried from one call to the next.
        EXPECT_EQ(appended, expected);
    }
}

// Each constant is compared as bytes against gbkFromUtf8 of its UTF-8 Chinese text.
TEST(StoredTexts, AreTheGbkBytesOfTheirChineseTexts)
{
    struct Case {
        const char *constant;
        const char *utf8;
    };
    const Case cases[] = {
        {storedtext::kIdle, "空闲中"},
        {storedtext::kInUse, "使用中"},
        {storedtext::kNone, "无"},
        {storedtext::kInitialPeriodKey, "初始时段"},
        {storedtext::kInitialFeeKey, "初始费用"},
        {storedtext::kMinimumUnitKey, "最小单位"},
        {storedtext::kOvertimePriceKey, "超时单价"},
        {storedtext::kStatusKey, "状态"},
        {storedtext::kStartTimeKey, "开始时间"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.utf8);
        // QByteArray(const char *) stops at the first zero byte, so the constant is compared up to
        // its terminator.
        EXPECT_EQ(QByteArray(c.constant), gbkFromUtf8(c.utf8));
    }
}

} // namespace
