#pragma once

#include "ledger/shift_report.h"
#include "shifts/shift_report_rows.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

// "交班": the shift's report and its close.
// - While a shift is open it shows the running report (X) as of the last
//   look ("刷新" looks again); with none open, "开班" opens one.
// - Closing (Z) takes the counted cash (yuan), shows the difference to the
//   expected cash as it is typed, and needs a comment when that is not 0;
//   "交班" then closes the shift through the ledger and shows its Z report.
// - "打印" prints the report shown on the receipt printer, "导出CSV" saves it.
// - The closed shifts are listed by business day, newest first; choosing one
//   shows its Z report.
// Failures of the ledger are told in a message box; the window stays as it
// was.
class ShiftWindow : public QDialog {
    Q_OBJECT
public:
    // What the window gets from the rest of the program.
    struct Parts {
        // Prints a report (title, rows; the last row large) on the receipt
        // printer, telling the operator of a failure over `owner`; empty: no
        // printing.
        std::function<void(QWidget *owner, const QString &title, const QList<ShiftReportRow> &rows)> print;
        // The hour the business day starts (0..23; 0: the calendar day).
        int dayStartHour = 0;
    };

    // The ledger must outlive the window.
    ShiftWindow(Ledger &ledger, Parts parts, QWidget *owner = nullptr);

    // Reads the open shift, its report and the closed shifts again.
    void refresh();

    // The shift whose report is shown, if any, and that report.
    const std::optional<Shift> &shownShift() const { return m_shownShift; }
    const ShiftReport &shownReport() const { return m_shownReport; }

signals:
    // A shift was opened or closed here.
    void shiftChanged();

private:
    void buildLayout();
    QWidget *buildClosePart();
    void openShift();
    void showOpenShift();
    void listClosedShifts();
    void showShift(const Shift &shift);
    void showHistoryChoice(QTreeWidgetItem *item);
    void showDifference();
    void closeShift();
    void printShown();
    void exportShown();
    bool tellFailure(const Result &result);

    Ledger &m_ledger;
    Parts m_parts;
    std::optional<Shift> m_openShift;
    std::optional<Shift> m_shownShift;
    ShiftReport m_shownReport;
    QList<Shift> m_closedShifts;
    QLabel *m_stateLabel = nullptr;
    QPushButton *m_openButton = nullptr;
    QPushButton *m_refreshButton = nullptr;
    QLabel *m_reportTitle = nullptr;
    QTableWidget *m_reportTable = nullptr;
    QWidget *m_closePart = nullptr;
    QLineEdit *m_countedEdit = nullptr;
    QLabel *m_differenceLabel = nullptr;
    QLineEdit *m_commentEdit = nullptr;
    QPushButton *m_closeButton = nullptr;
    QPushButton *m_printButton = nullptr;
    QPushButton *m_exportButton = nullptr;
    QTreeWidget *m_historyList = nullptr;
};
