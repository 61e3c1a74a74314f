#include "books/records_proxy_model.h"

#include "foundation/codepage.h"
#include "history/history_table_model.h"
#include "tests/support/test_support.h"

#include <QAbstractItemModelTester>
#include <QTest>

namespace {

// Records named R0..R(n-1) (or with the prefix given), ending on day 1 + i % 28.
QList<QList<QByteArray>> records(int count, const QByteArray &prefix = "R")
{
    QList<QList<QByteArray>> list;
    for (int i = 0; i < count; ++i) {
        const QByteArray day = QByteArray::number(1 + i % 28).rightJustified(2, '0');
        list.append({prefix + QByteArray::number(i), "2025/07/" + day + " 10:00:00",
                     "2025/07/" + day + " 11:00:00", gbk("1 时 0 分 0 秒"), gbk("4 小时 0 分"),
                     gbk("未超时"), gbk("30 分钟"), gbk("20 元 / 小时"), gbk("70 元"), gbk("0 元"),
                     gbk("￥") + QByteArray::number(i % 500) + gbk(" 元")});
    }
    return list;
}

} // namespace

// The proxy learns the rows' texts in idle time; a filter set before it has
// finished, or after the rows changed, must still see every row as it is.
class TestRecordsProxyModel : public QObject {
    Q_OBJECT

private slots:
    void aFilterBeforeTheLearningEndsSeesEveryRow();
    void newRowsAreSearchedAndSortedAsTheyAreNow();
};

void TestRecordsProxyModel::aFilterBeforeTheLearningEndsSeesEveryRow()
{
    HistoryTableModel source;
    RecordsProxyModel proxy;
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.setSourceModel(&source);
    source.setRecords(records(30000));
    QVERIFY(!proxy.hasLearntSearchTexts());
    QCoreApplication::processEvents();  // one slice at most

    proxy.setFilterText(QStringLiteral("r2999"));  // R2999, R29990..R29999

    QCOMPARE(proxy.rowCount(), 11);
    QVERIFY(proxy.hasLearntSearchTexts());
    QCOMPARE(proxy.index(0, 0).data().toString(), QStringLiteral("R2999"));
    QCOMPARE(proxy.index(10, 0).data().toString(), QStringLiteral("R29999"));

    proxy.setFilterText(QStringLiteral("07/28 "));
    QCOMPARE(proxy.rowCount(), 30000 / 28);  // day 28 is the last of each cycle of 28
}

void TestRecordsProxyModel::newRowsAreSearchedAndSortedAsTheyAreNow()
{
    HistoryTableModel source;
    RecordsProxyModel proxy;
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.setSourceModel(&source);
    source.setRecords(records(100));
    QTRY_VERIFY(proxy.hasLearntSearchTexts());
    proxy.setFilterText(QStringLiteral("A"));
    QCOMPARE(proxy.rowCount(), 0);
    proxy.cycleSortByColumn(10);

    // Another month, as the history window loads one, with the search kept.
    source.setRecords(records(40, "A"));

    QCOMPARE(proxy.rowCount(), 40);
    QCOMPARE(proxy.index(0, 10).data().toString(), QStringLiteral("￥0 元"));
    QCOMPARE(proxy.index(39, 10).data().toString(), QStringLiteral("￥39 元"));
    QCOMPARE(proxy.index(2, 0).data().toString(), QStringLiteral("A2"));
}

QTEST_MAIN(TestRecordsProxyModel)
#include "tst_records_proxy_model.moc"
