/*
 * Lets the operator add goods to one use (m_use) and remove lines from it. reload fills the
 * GoodsPicker with the ledger's goods and m_shownLines with the use's lines. showLines writes
 * those lines and their sum into the lower table, so row i is m_shownLines[i]. addPicked and
 * removeSelectedLine each make one ledger call and hand its Result to finish, which reloads, tells
 * a failure or otherwise emits goodsChanged.
 */
#include "goods/use_goods_window.h"

#include "goods/goods_picker.h"
#include "goods/goods_texts.h"
#include "ledger/shift_report.h"
#include "widgets/prompts.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QTableWidgetItem *lineCell(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

UseGoodsWindow::UseGoodsWindow(Ledger &ledger, const UseKey &use, QWidget *owner)
    : QDialog(owner), m_ledger(ledger), m_use(use)
{
    // The title names the item and the start time of the use being edited.
    setWindowTitle(QStringLiteral("添加商品 - %1（%2 开始）").arg(use.itemName, use.startTime));
    buildLayout();
    reload();
}

void UseGoodsWindow::buildLayout()
{
    m_picker = new GoodsPicker(this);
    auto *add = new QPushButton(QStringLiteral("添加"), this);
    add->setObjectName(QStringLiteral("addButton"));
    add->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, &UseGoodsWindow::addPicked);

    m_lines = new QTableWidget(0, LineColumnCount, this);
    m_lines->setObjectName(QStringLiteral("linesTable"));
    m_lines->setHorizontalHeaderLabels({QStringLiteral("已点商品"), QStringLiteral("单价"),
                                        QStringLiteral("数量"), QStringLiteral("金额")});
    m_lines->verticalHeader()->hide();
    m_lines->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lines->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lines->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    m_sum = new QLabel(this);
    m_sum->setObjectName(QStringLiteral("sumLabel"));
    auto *remove = new QPushButton(QStringLiteral("撤销所选"), this);
    remove->setObjectName(QStringLiteral("removeButton"));
    remove->setAutoDefault(false);
    connect(remove, &QPushButton::clicked, this, &UseGoodsWindow::removeSelectedLine);
    auto *linesBar = new QHBoxLayout;
    linesBar->addWidget(m_sum, 1);
    linesBar->addWidget(remove);

    auto *close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    close->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_picker, 1);
    // Aligned right, below the picker it acts on.
    layout->addWidget(add, 0, Qt::AlignRight);
    layout->addWidget(m_lines, 1);
    layout->addLayout(linesBar);
    layout->addWidget(close);
    resize(520, 560);
}

void UseGoodsWindow::reload()
{
    QList<Good> goods;
    // Not const, because the lines read below replace this Result when the goods were listed.
    Result read = m_ledger.listGoods(goods);
    m_picker->showGoods(goods);
    m_shownLines.clear();
    // The lines are read only when the goods were listed, so at most one failure is told; after a
    // failure the lines stay cleared.
    if (read)
        read = m_ledger.linesOfUse(m_use, m_shownLines);
    // Called even after a failure, so the table and sum show no lines rather than stale ones.
    showLines();
    if (!read)
        warningBox(read.message(), windowTitle(), this);
}

void UseGoodsWindow::showLines()
{
    // Shrinking the row count drops rows left over from a longer list.
    m_lines->setRowCount(int(m_shownLines.size()));
    for (int row = 0; row < m_shownLines.size(); ++row) {
        const GoodsLine &line = m_shownLines[row];
        m_lines->setItem(row, NameColumn, lineCell(line.goodName));
        m_lines->setItem(row, PriceColumn, lineCell(yuanText(line.unitPrice)));
        m_lines->setItem(row, QuantityColumn, lineCell(QString::number(line.quantity)));
        m_lines->setItem(row, AmountColumn, lineCell(yuanText(line.amount())));
    }
    // The sum comes from the lines as read, not from the picker.
    m_sum->setText(QStringLiteral("商品合计：") + yuanWithUnit(sumOfLines(m_shownLines)));
}

void UseGoodsWindow::addPicked()
{
    const QList<GoodsPick> picks = m_picker->picks();
    if (picks.isEmpty()) {
        warningBox(QStringLiteral("请先填写要添加的商品数量。"), windowTitle(), this);
        return;
    }
    // All picks go to the ledger in one call, which decides whether they are added.
    finish(m_ledger.addToUse(m_use, picks));
}

void UseGoodsWindow::removeSelectedLine()
{
    const int row = m_lines->currentRow();
    // currentRow can outlast a cleared selection, so an empty selection also counts as nothing
    // chosen.
    if (row < 0 || row >= m_shownLines.size() || m_lines->selectedItems().isEmpty()) {
        warningBox(QStringLiteral("请先在已点商品中选择要撤销的一行。"), windowTitle(), this);
        return;
    }
    // The line is removed by its id, not by its row, so the ledger finds it even if its order
    // differs.
    finish(m_ledger.removeFromUse(m_use, m_shownLines[row].id));
}

void UseGoodsWindow::finish(const Result &done)
{
    // Also after a refusal: stock and lines as they now are.
    reload();
    if (!done) {
        // Told after reload, so stock and lines behind the message are current.
        warningBox(done.message(), windowTitle(), this);
        return;
    }
    emit goodsChanged();
}
