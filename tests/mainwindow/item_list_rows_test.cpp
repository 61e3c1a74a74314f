#include "foundation/codepage.h"
#include "mainwindow/item_list_rows.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>

namespace {

QByteArray gbk(const char *utf8) { return gbkFromUtf8(utf8); }

// The rows as a full reload makes them.
ItemListRows fullRows(const QByteArray &content)
{
    return itemListRowsFrom(settingsSnapshotFromContent(content));
}

void expectSameRows(const ItemListRows &built, const QByteArray &content, const char *step)
{
    const ItemListRows full = fullRows(content);
    ASSERT_EQ(built.rows.size(), full.rows.size()) << step;
    for (qsizetype row = 0; row < full.rows.size(); ++row)
        EXPECT_EQ(built.rows[row], full.rows[row]) << step << ", row " << row;
    EXPECT_EQ(built.storedStatuses, full.storedStatuses) << step;
}

// The list on screen between builds: the rows of the last build, each with
// a duration and fee from the refresh, which a rebuild must not keep.
class ShownList {
public:
    // Builds the rows for the content from what is shown, checks them
    // against a full reload, and shows them.
    void build(ItemListRowBuilder &builder, const QByteArray &content, const char *step)
    {
        const ItemListRows built = builder.rowsFor(content, m_rows, m_writtenInPlace);
        expectSameRows(built, content, step);
        m_rows = built.rows;
        m_writtenInPlace.clear();
        for (ItemListModel::RowTexts &row : m_rows) {
            row[ItemListModel::Duration] = gbkFromUtf8("1 时 0 分");
            row[ItemListModel::Fee] = "70";
        }
    }

    // What a command that writes a row's status and start time in place does.
    void writeInPlace(qsizetype row, const char *status, const QByteArray &start)
    {
        m_rows[row][ItemListModel::Status] = gbkFromUtf8(status);
        m_rows[row][ItemListModel::StartTime] = start;
        m_writtenInPlace.append(int(row));
    }

private:
    QList<ItemListModel::RowTexts> m_rows;
    QList<int> m_writtenInPlace;
};

QByteArray item(const QByteArray &name, const char *status, const char *start = "2025/07/04 10:00:00")
{
    return "[" + name + "]\r\n" + gbk("初始时段=240\r\n初始费用=70\r\n最小单位=30\r\n超时单价=20\r\n状态=") +
           gbk(status) + gbk("\r\n开始时间=") + start + "\r\n";
}

QByteArray threeItems()
{
    return item("A", "空闲", "无") + item("B", "使用中") + item("C", "空闲", "无");
}

struct EditCase {
    const char *name;
    QByteArray after;  // the content after the edit of threeItems()
};

void PrintTo(const EditCase &c, std::ostream *out) { *out << c.name; }

class RowBuilderAfterEdit : public testing::TestWithParam<EditCase> {};

// Built once for the content before, then for the content after: every row
// is as a full reload of the content after makes it, whichever rows were kept.
TEST_P(RowBuilderAfterEdit, GivesTheRowsOfAFullReload)
{
    const EditCase &c = GetParam();
    ItemListRowBuilder builder;
    ShownList shown;
    shown.build(builder, threeItems(), "before");
    shown.build(builder, c.after, "after");
    shown.build(builder, threeItems(), "back");
}

INSTANTIATE_TEST_SUITE_P(Edits, RowBuilderAfterEdit, testing::Values(
    EditCase{"unchanged", threeItems()},
    EditCase{"checkout", item("A", "空闲", "无") + item("B", "空闲", "无") + item("C", "空闲", "无")},
    EditCase{"start", item("A", "使用中") + item("B", "使用中") + item("C", "空闲", "无")},
    EditCase{"added", threeItems() + item("D", "空闲", "无")},
    EditCase{"first deleted", item("B", "使用中") + item("C", "空闲", "无")},
    EditCase{"middle deleted", item("A", "空闲", "无") + item("C", "空闲", "无")},
    EditCase{"two deleted", item("C", "空闲", "无")},
    EditCase{"swapped", item("B", "使用中") + item("A", "空闲", "无") + item("C", "空闲", "无")},
    EditCase{"renamed", item("A", "空闲", "无") + item("X", "使用中") + item("C", "空闲", "无")},
    EditCase{"same name in another case", threeItems() + item("b", "空闲", "无")},
    EditCase{"same name, unlisted header first", " [C]\r\n" + gbk("状态=使用中\r\n") + threeItems()},
    EditCase{"header trimmed alike", item("A", "空闲", "无") + item("B ", "使用中") + item("C", "空闲", "无")},
    EditCase{"line end lost before the next header", item("A", "空闲", "无").chopped(2) + item("B", "使用中")},
    EditCase{"keys before the first header", gbk("状态=使用中\r\n") + threeItems()},
    EditCase{"lone CR line ends", QByteArray(threeItems()).replace("\r\n", "\r")},
    EditCase{"no final line end", threeItems().chopped(2)},
    EditCase{"empty", ""}),
    [](const testing::TestParamInfo<EditCase> &info) {
        std::string name = info.param.name;
        for (char &c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// An item timed (its row written in place), then moved to another: its
// section is back to the bytes of the last build, its row on screen is not.
TEST(RowBuilder, ARowWrittenInPlaceIsMadeAnew)
{
    ItemListRowBuilder builder;
    ShownList shown;
    shown.build(builder, threeItems(), "before");
    shown.writeInPlace(0, "使用中", "2025/07/04 11:00:00");
    shown.build(builder, item("A", "空闲", "无") + item("B", "使用中") + item("C", "使用中"), "moved");
}

// A list on screen that is not the last build's (another length) is not
// taken for it: the build is whole.
TEST(RowBuilder, AListOfAnotherLengthGivesAWholeBuild)
{
    ItemListRowBuilder builder;
    (void)builder.rowsFor(threeItems(), {}, {});
    const ItemListModel::RowTexts stranger{"1", "Z", "Z", "Z", "Z", "Z", "Z", "Z"};
    for (const QList<ItemListModel::RowTexts> &shown : {QList<ItemListModel::RowTexts>{},
                                                        QList<ItemListModel::RowTexts>(4, stranger)})
        expectSameRows(builder.rowsFor(threeItems(), shown, {}), threeItems(), "another length");
}

// Random edits of random sizes anywhere in a file of many items, each
// followed by a build: the rows always equal a full reload's. Edits hit
// headers, line ends, lead bytes and keys alike.
TEST(RowBuilder, RandomEditsKeepTheRowsOfAFullReload)
{
    std::mt19937 random(20261212);
    const QByteArray alphabet = QByteArray("[]=\r\n ab\"\t\0", 12) + gbk("状态使用中空闲开始时间最小单位");
    QByteArray content;
    for (int i = 0; i < 30; ++i)
        content += item("Item" + QByteArray::number(i), i % 2 ? "使用中" : "空闲");
    ItemListRowBuilder builder;
    ShownList shown;
    for (int step = 0; step < 3000; ++step) {
        const auto at = qsizetype(random() % quint32(content.size() + 1));
        const auto cut = std::min(qsizetype(random() % 4), content.size() - at);
        QByteArray inserted;
        for (auto length = random() % 4; length > 0; --length)
            inserted += alphabet[qsizetype(random() % quint32(alphabet.size()))];
        // Mostly small edits of one place, now and then a whole item more.
        if (random() % 16 == 0)
            inserted = item("Item" + QByteArray::number(random() % 40), "使用中");
        content.replace(at, cut, inserted);
        const std::string name = "step " + std::to_string(step);
        shown.build(builder, content, name.c_str());
        if (testing::Test::HasFailure())
            return;
    }
}

} // namespace
