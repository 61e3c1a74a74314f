/*
 * Tests for ItemListModel, the table of item rows held as stored byte texts. The helpers build
 * rows in the shape a full reload from the settings file gives, and most tests watch the model's
 * signals through QSignalSpy or QAbstractItemModelTester. One flow takes the running rows with
 * refreshRows, computes a pass over them with computeRefreshPass, and hands the result back
 * through applyRefresh with the generation it was taken under. update must end in the same cells
 * as reload while signalling only the rows that moved or changed, and setUseTips pins tooltips to
 * one running use by its name and start time.
 */
#include "billing/refresh_pass.h"
#include "foundation/datetime.h"
#include "foundation/datetime_format.h"
#include "foundation/ini.h"
#include "foundation/stored_texts.h"
#include "mainwindow/item_list_model.h"
#include "tests/support/test_support.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

// Exactly one hour after the start time of "A" in rows(), so a pass reads 60 minutes, well inside
// A's 240-minute first period.
const DateTime kNow = *dateTimeFromFields({2025, 7, 4, 16, 4, 5});

ItemListModel::RowTexts row(const char *id, const char *name, const char *status,
                            const QByteArray &start)
{
    return {id, name, status, start, storedtext::kNone, storedtext::kNone, "30", "20"};
}

// A running item "A" at row 0 and an idle "B" at row 1; the order swapped
// when swapped is set.
QList<ItemListModel::RowTexts> rows(bool swapped = false)
{
    // The start time is written in the same "yyyy/MM/dd hh:mm:ss" form the refresh pass parses;
    // B's "无"-style kNone start marks it idle.
    const auto a = row("1", "A", storedtext::kInUse, "2025/07/04 15:04:05");
    const auto b = row("2", "B", storedtext::kIdle, storedtext::kNone);
    return swapped ? QList<ItemListModel::RowTexts>{b, a} : QList<ItemListModel::RowTexts>{a, b};
}

// Rows as a full reload builds them: numbered from 1, idle, one per name; a
// name written "A*" is running.
QList<ItemListModel::RowTexts> listOf(const QByteArrayList &names)
{
    QList<ItemListModel::RowTexts> list;
    for (qsizetype i = 0; i < names.size(); ++i) {
        // A trailing '*' marks the item as running; chopped(1) strips it, so "B*" gives name "B"
        // with status kInUse.
        const bool running = names[i].endsWith('*');
        const QByteArray name = running ? names[i].chopped(1) : names[i];
        ItemListModel::RowTexts texts = row("", "", running ? storedtext::kInUse : storedtext::kIdle,
                                            running ? "2025/07/04 15:04:05" : storedtext::kNone);
        // Ids are renumbered from 1 on every call, so removing an earlier name changes the Id text
        // of every later row.
        texts[ItemListModel::Id] = QByteArray::number(i + 1);
        texts[ItemListModel::Name] = name;
        list.append(texts);
    }
    return list;
}

// Reads every cell through cellText so that two models can be compared text for text, whatever
// signals led to them.
QList<ItemListModel::RowTexts> rowsOf(const ItemListModel &model)
{
    QList<ItemListModel::RowTexts> list;
    for (int r = 0; r < model.rowCount(); ++r) {
        ItemListModel::RowTexts texts;
        for (int c = 0; c < ItemListModel::ColumnCount; ++c)
            texts[c] = model.cellText(r, ItemListModel::Column(c));
        list.append(texts);
    }
    return list;
}

// Only the sections named A and B exist; A's section gives 240 minutes for 70, and a pass looks an
// item's rates up by its name.
const IniSnapshot kSettings = IniSnapshot::fromContent(
    gbk("[A]\r\n初始时段=240\r\n初始费用=70\r\n最小单位=30\r\n超时单价=20\r\n"
        "[B]\r\n初始时段=60\r\n初始费用=10\r\n最小单位=15\r\n超时单价=8\r\n"));

} // namespace

class TestItemListModel : public QObject {
    Q_OBJECT

private slots:
    void staysConsistentThroughEveryChange();
    void cellChangesAnnounceOnlyThatCell();
    void refreshWritesRunningRowsOnly();
    void reloadBetweenTakeAndApplyDropsTheResult();
    void outsideTheRowsNothingHappens();
    void updateGivesTheRowsOfAFullReload_data();
    void updateGivesTheRowsOfAFullReload();
    void updateOfOneItemAnnouncesOnlyItsRows();
    void useTipsShowOnTheirRunningUseOnly();
};

void TestItemListModel::staysConsistentThroughEveryChange()
{
    ItemListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.reload(rows());
    // Written before a refresh so that the tester also sees a pass overwrite a hand-set cell.
    model.setCellText(0, ItemListModel::Duration, "x");
    RefreshRows taken = model.refreshRows();
    QVERIFY(model.applyRefresh(taken.generation, computeRefreshPass(taken.rows, kSettings, kNow)));
    // An empty reload and a reload with the order swapped both go through the tester's checks on
    // reset and row counts.
    model.reload({});
    model.reload(rows(true));
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), int(ItemListModel::ColumnCount));
}

void TestItemListModel::cellChangesAnnounceOnlyThatCell()
{
    ItemListModel model;
    model.reload(rows());
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.setCellText(1, ItemListModel::Fee, "12");
    model.setCellText(1, ItemListModel::Fee, "12");  // unchanged: silent
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0][0].toModelIndex(), model.index(1, ItemListModel::Fee));
    QCOMPARE(changed[0][1].toModelIndex(), model.index(1, ItemListModel::Fee));
    QCOMPARE(reset.size(), 0);
    // The row is known as written in place until the rows are replaced.
    QCOMPARE(model.rowsWrittenInPlace(), QList<int>{1});
    // update replaces the rows, which clears the record of rows written in place even though the
    // texts are the same.
    model.update(rows());
    QVERIFY(model.rowsWrittenInPlace().isEmpty());
}

void TestItemListModel::refreshWritesRunningRowsOnly()
{
    ItemListModel model;
    model.reload(rows());
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Both rows come back, the idle one included; the pass decides which rows it writes.
    const RefreshRows taken = model.refreshRows();
    QCOMPARE(taken.rows.size(), 2);
    QCOMPARE(taken.rows[0].name, QByteArray("A"));
    QCOMPARE(taken.rows[0].startTime, QByteArray("2025/07/04 15:04:05"));
    QVERIFY(model.applyRefresh(taken.generation, computeRefreshPass(taken.rows, kSettings, kNow)));
    // 15:04:05 to 16:04:05 is 60 minutes, within the 240-minute first period, so the fee is the
    // first period's 70. The stored text is GBK bytes.
    QCOMPARE(model.cellText(0, ItemListModel::Duration), gbk("1 时 0 分"));
    QCOMPARE(model.cellText(0, ItemListModel::Fee), QByteArray("70"));
    QCOMPARE(model.cellText(1, ItemListModel::Duration), QByteArray(storedtext::kNone));
    // data() decodes the stored GBK bytes, so the display role gives the same words as a QString.
    QCOMPARE(model.data(model.index(0, ItemListModel::Duration)).toString(), QString::fromUtf8("1 时 0 分"));
    QCOMPARE(reset.size(), 0);
    // One announcement for both cells of the one running row.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0][0].toModelIndex(), model.index(0, ItemListModel::Duration));
    QCOMPARE(changed[0][1].toModelIndex(), model.index(0, ItemListModel::Fee));
    // The same texts again: nothing to announce.
    QVERIFY(model.applyRefresh(taken.generation, computeRefreshPass(taken.rows, kSettings, kNow)));
    QCOMPARE(changed.size(), 1);
}

void TestItemListModel::reloadBetweenTakeAndApplyDropsTheResult()
{
    ItemListModel model;
    model.reload(rows());
    const RefreshRows taken = model.refreshRows();
    // The rows change places while the pass computes: A's fee must not land
    // on B, which now stands in row 0.
    model.reload(rows(true));
    // The reload changed the generation, so the result taken before it is refused and neither row
    // gets A's duration or fee.
    QVERIFY(!model.applyRefresh(taken.generation, computeRefreshPass(taken.rows, kSettings, kNow)));
    for (int r = 0; r < 2; ++r) {
        QCOMPARE(model.cellText(r, ItemListModel::Duration), QByteArray(storedtext::kNone));
        QCOMPARE(model.cellText(r, ItemListModel::Fee), QByteArray(storedtext::kNone));
    }
    // The next pass works on the settled rows.
    const RefreshRows next = model.refreshRows();
    QVERIFY(model.applyRefresh(next.generation, computeRefreshPass(next.rows, kSettings, kNow)));
    // After the swap A stands in row 1, and a pass taken under the new generation writes its fee
    // there.
    QCOMPARE(model.cellText(1, ItemListModel::Fee), QByteArray("70"));
    QCOMPARE(model.cellText(0, ItemListModel::Fee), QByteArray(storedtext::kNone));
}

void TestItemListModel::outsideTheRowsNothingHappens()
{
    ItemListModel model;
    model.reload(rows());
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Rows 2 and -1 lie outside the two rows; the writes are ignored and nothing is signalled.
    model.setCellText(2, ItemListModel::Fee, "1");
    model.setCellText(-1, ItemListModel::Fee, "1");
    QCOMPARE(changed.size(), 0);
    // An out-of-range read gives an empty QByteArray, not the kNone text of an unwritten cell.
    QCOMPARE(model.cellText(2, ItemListModel::Name), QByteArray());
    QCOMPARE(model.cellText(-1, ItemListModel::Name), QByteArray());
}

void TestItemListModel::updateGivesTheRowsOfAFullReload_data()
{
    QTest::addColumn<QByteArrayList>("before");
    QTest::addColumn<QByteArrayList>("after");
    // Negative counts mean rows removed; the empty cases expect 0 because they go through a reset
    // instead.
    QTest::addColumn<int>("insertedOrRemoved");  // rows, inserted positive

    using L = QByteArrayList;
    QTest::newRow("unchanged") << L{"A", "B*", "C"} << L{"A", "B*", "C"} << 0;
    QTest::newRow("one starts") << L{"A", "B", "C"} << L{"A", "B*", "C"} << 0;
    QTest::newRow("added at the end") << L{"A", "B"} << L{"A", "B", "N"} << 1;
    QTest::newRow("added first") << L{"A", "B"} << L{"N", "A", "B"} << 1;
    QTest::newRow("first removed") << L{"A", "B", "C"} << L{"B", "C"} << -1;
    QTest::newRow("middle removed") << L{"A", "B*", "C"} << L{"A", "C"} << -1;
    QTest::newRow("last removed") << L{"A", "B", "C"} << L{"A", "B"} << -1;
    QTest::newRow("renamed") << L{"A", "B", "C"} << L{"A", "X", "C"} << 0;
    QTest::newRow("swapped") << L{"A", "B*", "C", "D"} << L{"A", "C", "B*", "D"} << 0;
    QTest::newRow("all new, more") << L{"A", "B"} << L{"X", "Y", "Z"} << 1;
    QTest::newRow("all new, fewer") << L{"A", "B", "C"} << L{"X"} << -2;
    QTest::newRow("from empty") << L{} << L{"A", "B"} << 0;
    QTest::newRow("to empty") << L{"A", "B"} << L{} << 0;
    // Duplicate names are matched one to one, so one of the two "A" rows is removed rather than
    // both kept.
    QTest::newRow("twice the same name") << L{"A", "A", "B"} << L{"A", "B"} << -1;
}

// Each case loads "before", applies update with "after", and checks the cells against a fresh
// model that reloaded "after", plus the row signals update gave.
void TestItemListModel::updateGivesTheRowsOfAFullReload()
{
    QFETCH(QByteArrayList, before);
    QFETCH(QByteArrayList, after);
    QFETCH(int, insertedOrRemoved);
    ItemListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.reload(listOf(before));
    // What the refresh passes wrote since the last load.
    for (int r = 0; r < model.rowCount(); ++r) {
        // Running rows get a written fee here; the comparison with the fresh model then proves
        // update replaces such written cells with the new list's texts.
        if (model.cellText(r, ItemListModel::Status) == storedtext::kInUse)
            model.setCellText(r, ItemListModel::Fee, "70");
    }
    // The last row that keeps its name at the end stays the same item.
    QPersistentModelIndex kept;
    // With "N","A","B" after "A","B", the persistent index on B at row 1 must follow it to row 2.
    if (!before.isEmpty() && !after.isEmpty() && before.last() == after.last())
        kept = model.index(model.rowCount() - 1, ItemListModel::Name);
    // update must change the generation so that a refresh taken before it is refused by
    // applyRefresh.
    const std::uint64_t generation = model.generation();
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    model.update(listOf(after));
    ItemListModel full;
    full.reload(listOf(after));
    QCOMPARE(rowsOf(model), rowsOf(full));
    QVERIFY(model.generation() != generation);
    // Into or out of an empty list: a reset, there being nothing to keep.
    if (before.isEmpty() || after.isEmpty()) {
        QCOMPARE(reset.size(), 1);
        return;
    }
    QCOMPARE(reset.size(), 0);
    int moved = 0;
    for (const auto &signal : inserted)
        moved += signal[2].toInt() - signal[1].toInt() + 1;
    for (const auto &signal : removed)
        moved -= signal[2].toInt() - signal[1].toInt() + 1;
    QCOMPARE(moved, insertedOrRemoved);
    // At most one insert or remove signal per update, none when the row count stays the same;
    // renames and swaps go through dataChanged.
    QCOMPARE(inserted.size() + removed.size(), insertedOrRemoved == 0 ? 0 : 1);
    if (kept.isValid())
        QCOMPARE(kept.row(), model.rowCount() - 1);
}

void TestItemListModel::updateOfOneItemAnnouncesOnlyItsRows()
{
    ItemListModel model;
    const QByteArrayList names = {"A", "B", "C", "D", "E"};
    model.reload(listOf(names));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QByteArrayList started = names;
    started[2] = "C*";
    // Only C's status and start time change, so the one dataChanged covers row 2 across all its
    // columns.
    model.update(listOf(started));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0][0].toModelIndex(), model.index(2, 0));
    QCOMPARE(changed[0][1].toModelIndex(), model.index(2, ItemListModel::ColumnCount - 1));

    // Removing the first item renumbers every later row: one run, one signal.
    changed.clear();
    // B, C, D and E each move up and get a new Id, so after one rowsRemoved their changes come as
    // a single dataChanged over rows 0 to 3.
    model.update(listOf(started.mid(1)));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0][0].toModelIndex(), model.index(0, 0));
    QCOMPARE(changed[0][1].toModelIndex(), model.index(3, ItemListModel::ColumnCount - 1));
    QCOMPARE(model.cellText(0, ItemListModel::Id), QByteArray("1"));
}

void TestItemListModel::useTipsShowOnTheirRunningUseOnly()
{
    ItemListModel model;
    model.reload(rows());
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const QString tip = QStringLiteral("可乐 × 2  6.00\n商品合计：6.00 元");
    // B is idle: a tip under its name and its "无" start time is no use's.
    model.setUseTips({{{"A", "2025/07/04 15:04:05"}, tip}, {{"B", storedtext::kNone}, QStringLiteral("x")}});
    for (int column = 0; column < ItemListModel::ColumnCount; ++column) {
        QCOMPARE(model.data(model.index(0, column), Qt::ToolTipRole).toString(), tip);
        QVERIFY(model.data(model.index(1, column), Qt::ToolTipRole).isNull());
    }
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0][0].toModelIndex(), model.index(0, 0));
    QCOMPARE(changed[0][1].toModelIndex(), model.index(0, ItemListModel::ColumnCount - 1));
    // Only the tooltip role is named, so views need not refetch the display texts of that row.
    QCOMPARE(changed[0][2].value<QList<int>>(), QList<int>{Qt::ToolTipRole});

    // The fee's own tip comes first.
    const RefreshRows taken = model.refreshRows();
    QVERIFY(model.applyRefresh(taken.generation, computeRefreshPass(taken.rows, kSettings, kNow)));
    const QString feeTip = model.data(model.index(0, ItemListModel::Fee), Qt::ToolTipRole).toString();
    // The fee cell joins its own tip and the use tip with a newline, the fee's part first and not
    // empty.
    QVERIFY2(feeTip.endsWith(QLatin1Char('\n') + tip) && feeTip.size() > tip.size() + 1, qPrintable(feeTip));

    // The tip follows its use to another row; a new start time is a new use.
    model.update(rows(true));
    QCOMPARE(model.useTip(1), tip);
    QCOMPARE(model.useTip(0), QString());
    auto restarted = rows(true);
    // Same name, new start time: a different use, so the tip no longer matches and row 1 has none.
    restarted[1][ItemListModel::StartTime] = "2025/07/04 16:00:00";
    model.update(restarted);
    QCOMPARE(model.useTip(1), QString());

    // Taken away: the row is announced again, and the same tips twice not.
    model.update(rows(true));
    changed.clear();
    // Restoring A's old start time above brought the tip back to row 1, so clearing the tips
    // announces row 1; clearing again changes nothing and stays silent.
    model.setUseTips({});
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0][0].toModelIndex(), model.index(1, 0));
    model.setUseTips({});
    QCOMPARE(changed.size(), 1);
}

QTEST_MAIN(TestItemListModel)
#include "tst_item_list_model.moc"
