/*
 * Qt Test cases for CellColorizer, which keeps one foreground and background pair per row and
 * column of a table view and paints them once attached, plus data-driven checks of contrastRatio.
 * init builds a fresh, shown 3×3 QStandardItemModel view before each test, and cleanup deletes it.
 * The colorizer tests point it at the view with setWindows and call attach before colours count.
 * Painted results are checked by sampling the grabbed viewport.
 */
#include "colouring/cell_colorizer.h"
#include "colouring/contrast.h"

#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <optional>

namespace {

// Clears the selection so no highlight covers the cell, grabs the viewport as an image and samples
// a point two pixels inside the cell's top-left corner, off its edge; the view must be shown and
// the cell must exist in the model.
QColor pixelInCell(QTableView &view, int row, int column)
{
    // Neither selected nor current: the cell shows its own colours only.
    view.selectionModel()->clear();
    const QImage image = view.viewport()->grab().toImage();
    const QRect cell = view.visualRect(view.model()->index(row, column));
    return image.pixelColor(cell.left() + 2, cell.top() + 2);
}

} // namespace

class TestCellColorizer : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void storesOneEntryPerCell();
    void removingOneCellLeavesItsRowAndColumn();
    void entriesSurviveRowsComingAndGoing();
    void drawsStoredColoursOnlyWhenAttached();
    void attachForgetsAndDestroyGivesTheListBack();
    void destroyAfterTheListIsGone();
    void contrastFollowsTheWcagFormula_data();
    void contrastFollowsTheWcagFormula();

private:
    QStandardItemModel *m_model = nullptr;
    QTableView *m_view = nullptr;
};

void TestCellColorizer::init()
{
    m_view = new QTableView;
    // The view is the model's parent, so deleting the view in cleanup deletes the model too.
    m_model = new QStandardItemModel(3, 3, m_view);
    m_view->setModel(m_model);
    m_view->resize(400, 200);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
}

void TestCellColorizer::cleanup()
{
    delete m_view;
}

void TestCellColorizer::storesOneEntryPerCell()
{
    CellColorizer colours;
    colours.setWindows(m_view, m_view);
    colours.attach();
    QCOMPARE(colours.cellColors(0, 2), std::nullopt);
    colours.setCellColors(0, 2, kBlack, kWhite);
    colours.setCellColors(0, 2, kBlack, kInUseGreen);
    QCOMPARE(colours.cellColors(0, 2), std::optional(CellColors{kBlack, kInUseGreen}));
    colours.removeCellColors(0, 2);
    QCOMPARE(colours.cellColors(0, 2), std::nullopt);
    colours.removeCellColors(0, 2);  // nothing there: nothing happens
}

void TestCellColorizer::removingOneCellLeavesItsRowAndColumn()
{
    CellColorizer colours;
    colours.setWindows(m_view, m_view);
    colours.attach();
    // Each cell gets the pair (ColorRef(row), ColorRef(column)), distinct per cell, so a removal
    // that hit a whole row or column would show.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            colours.setCellColors(row, column, ColorRef(row), ColorRef(column));
    }
    colours.removeCellColors(1, 1);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const auto expected = row == 1 && column == 1
                                      ? std::nullopt
                                      : std::optional(CellColors{ColorRef(row), ColorRef(column)});
            QCOMPARE(colours.cellColors(row, column), expected);
        }
    }
}

// Entries are keyed by row and column numbers, not by model rows: shrinking the model to one row
// keeps the entry for row 2, and once row 2 exists again it is painted with that entry.
void TestCellColorizer::entriesSurviveRowsComingAndGoing()
{
    CellColorizer colours;
    colours.setWindows(m_view, m_view);
    colours.attach();
    colours.setCellColors(2, 1, kBlack, kInUseGreen);
    m_model->setRowCount(1);
    QCOMPARE(colours.cellColors(2, 1), std::optional(CellColors{kBlack, kInUseGreen}));
    m_model->setRowCount(3);
    m_view->clearSelection();
    QCOMPARE(pixelInCell(*m_view, 2, 1), QColor(179, 225, 157));
}

void TestCellColorizer::drawsStoredColoursOnlyWhenAttached()
{
    m_view->clearSelection();
    const QColor own = pixelInCell(*m_view, 0, 0);
    CellColorizer colours;
    colours.setWindows(m_view, m_view);
    colours.setCellColors(0, 0, kBlack, kInUseGreen);
    QCOMPARE(pixelInCell(*m_view, 0, 0), own);
    colours.attach();
    // The set before attach was not drawn, and attach starts from an empty store, so the pair is
    // set again here.
    colours.setCellColors(0, 0, kBlack, kInUseGreen);
    colours.setCellColors(0, 1, kBlack, 0x0000ff);  // red in the low byte
    QCOMPARE(pixelInCell(*m_view, 0, 0), QColor(179, 225, 157));
    QCOMPARE(pixelInCell(*m_view, 0, 1), QColor(255, 0, 0));
    // A cell with no entry keeps the view's own colours.
    QCOMPARE(pixelInCell(*m_view, 1, 0), own);
}

void TestCellColorizer::attachForgetsAndDestroyGivesTheListBack()
{
    m_view->clearSelection();
    const QColor own = pixelInCell(*m_view, 0, 0);
    // Kept to check that destroy reinstates this very delegate.
    QAbstractItemDelegate *ownDelegate = m_view->itemDelegate();
    CellColorizer colours;
    colours.setWindows(m_view, m_view);
    colours.attach();
    colours.setCellColors(0, 0, kBlack, kInUseGreen);
    colours.attach();
    QCOMPARE(colours.cellColors(0, 0), std::nullopt);
    colours.setCellColors(0, 0, kBlack, kInUseGreen);
    colours.destroy();
    QCOMPARE(m_view->itemDelegate(), ownDelegate);
    QCOMPARE(colours.cellColors(0, 0), std::nullopt);
    QCOMPARE(pixelInCell(*m_view, 0, 0), own);
    colours.destroy();
}

// The view is deleted while the colorizer is still attached; the later setCellColors and destroy
// must run without it, and nulling m_view leaves cleanup nothing to delete.
void TestCellColorizer::destroyAfterTheListIsGone()
{
    CellColorizer colours;
    colours.setWindows(m_view, m_view);
    colours.attach();
    colours.setCellColors(0, 0, kBlack, kInUseGreen);
    delete m_view;
    m_view = nullptr;
    colours.setCellColors(1, 0, kBlack, kInUseGreen);
    colours.destroy();
}

// Expected ratios are (L1 + 0.05) / (L2 + 0.05) of relative luminance, lighter over darker, so
// order does not matter: black and white have luminance 0 and 1, giving 1.05 / 0.05 = 21, and pure
// red with luminance 0.2126 gives 0.2626 / 0.05 = 5.252.
void TestCellColorizer::contrastFollowsTheWcagFormula_data()
{
    QTest::addColumn<ColorRef>("first");
    QTest::addColumn<ColorRef>("second");
    QTest::addColumn<double>("ratio");
    QTest::newRow("black on white") << kBlack << kWhite << 21.0;
    QTest::newRow("white on black") << kWhite << kBlack << 21.0;
    QTest::newRow("same colour") << kInUseGreen << kInUseGreen << 1.0;
    // Channels in their places: pure red and pure blue are far apart.
    QTest::newRow("red on black") << colorRef(255, 0, 0) << kBlack << 5.252;
    QTest::newRow("blue on black") << colorRef(0, 0, 255) << kBlack << 2.444;
    // Grey 119 linearises to about 0.1845, so 1.05 / 0.2345 gives 4.478.
    QTest::newRow("mid grey on white") << colorRef(119, 119, 119) << kWhite << 4.478;
}

void TestCellColorizer::contrastFollowsTheWcagFormula()
{
    QFETCH(ColorRef, first);
    QFETCH(ColorRef, second);
    QFETCH(double, ratio);
    // The expected values are rounded to three decimals, hence the 0.001 tolerance; on failure the
    // message shows the ratio actually computed.
    QVERIFY2(qAbs(contrastRatio(first, second) - ratio) < 0.001, qPrintable(QString::number(contrastRatio(first, second))));
}

// The .moc include is needed because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestCellColorizer)
#include "tst_cell_colorizer.moc"
