/*
 * Checks that EmptyListNote, laid over a table view, is visible exactly while the model has no
 * rows: through appending and removing a row, and through setRowCount and clear. It also checks
 * that the note stays inside the viewport, lets mouse events through and follows the viewport's
 * width.
 */
#include "widgets/empty_list_note.h"

#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

class TestEmptyListNote : public QObject {
    Q_OBJECT

private slots:
    void showsWhileTheListIsEmptyOnly();
};

void TestEmptyListNote::showsWhileTheListIsEmptyOnly()
{
    QStandardItemModel model(0, 3);
    QTableView view;
    view.setModel(&model);
    view.resize(500, 300);
    auto *note = new EmptyListNote(QStringLiteral("还没有项目"), &view);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    QVERIFY(note->isVisible());
    QCOMPARE(note->text(), QStringLiteral("还没有项目"));
    QVERIFY(view.viewport()->rect().contains(note->geometry()));
    QVERIFY(note->testAttribute(Qt::WA_TransparentForMouseEvents));

    model.appendRow(new QStandardItem(QStringLiteral("A01")));
    QVERIFY(!note->isVisible());
    model.removeRow(0);
    QVERIFY(note->isVisible());

    // A list built anew, as after a reload.
    model.setRowCount(2);
    QVERIFY(!note->isVisible());
    model.clear();
    QVERIFY(note->isVisible());

    // It follows the list's size.
    view.resize(800, 600);
    // QTRY_COMPARE waits for the resize to reach the note, which is 16 pixels narrower than the
    // viewport.
    QTRY_COMPARE(note->width(), view.viewport()->width() - 16);
}

QTEST_MAIN(TestEmptyListNote)
#include "tst_empty_list_note.moc"
