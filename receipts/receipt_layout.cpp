#include "receipts/receipt_layout.h"

#include "foundation/codepage.h"
#include "widgets/ui_fonts.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {

// Sizes in millimetres.
struct PaperStyle {
    double pageWidth;
    double sideMargin;    // rolls: printers print about 48 and 72 mm of 58 and 80
    double topMargin;
    double bottomMargin;  // rolls: room to tear off
    double columnWidth;   // A4 only; rolls use the page less the side margins
    double plainFont;     // character heights
    double titleFont;
    double totalFont;
};

constexpr PaperStyle kRoll58{58, 5, 3, 12, 0, 2.8, 4.0, 6.5};
constexpr PaperStyle kRoll80{80, 4, 4, 12, 0, 3.2, 4.6, 7.5};
constexpr PaperStyle kA4{210, 0, 20, 20, 90, 3.4, 5.0, 8.0};
constexpr double kA4Height = 297;
constexpr double kRowGap = 2;    // between caption and value on one line
constexpr double kRuleGap = 1.5; // above and below a separator

const PaperStyle &styleOf(ReceiptPaper paper)
{
    switch (paper) {
    case ReceiptPaper::Roll80mm:
        return kRoll80;
    case ReceiptPaper::A4:
        return kA4;
    case ReceiptPaper::Roll58mm:
        break;
    }
    return kRoll58;
}

// Lays texts top to bottom into the column, in device pixels.
class ColumnWriter {
public:
    ColumnWriter(const QPaintDevice &device, const PaperStyle &style)
        : m_device(device), m_pixelsPerMm(device.logicalDpiY() / 25.4), m_style(style)
    {
        const double width = style.columnWidth > 0 ? style.columnWidth
                                                    : style.pageWidth - 2 * style.sideMargin;
        const double left = (style.pageWidth - width) / 2;
        m_layout.column = QRectF(mm(left), mm(style.topMargin), mm(width), 0);
        m_y = m_layout.column.top();
    }

    QFont font(double heightMm, bool bold = false) const
    {
        QFont font = uiFont(std::max(1, int(std::lround(mm(heightMm)))));
        font.setBold(bold);
        return font;
    }

    // The text on as many lines as it needs, each with the alignment.
    void paragraph(const QString &text, const QFont &font, Qt::Alignment alignment)
    {
        for (const QString &line : wrapped(text, font, m_layout.column.width()))
            place(line, font, alignment);
    }

    // Caption on the left, value on the right; the value goes onto lines of
    // its own below the caption when both do not fit on one.
    void row(const QString &caption, const QString &value, const QFont &font)
    {
        const QFontMetricsF metrics(font, &m_device);
        const double needed = metrics.horizontalAdvance(caption) + mm(kRowGap)
                + metrics.horizontalAdvance(value);
        if (needed <= m_layout.column.width()) {
            place(caption, font, Qt::AlignLeft, /*advance=*/false);
            place(value, font, Qt::AlignRight);
            return;
        }
        paragraph(caption, font, Qt::AlignLeft);
        paragraph(value, font, Qt::AlignRight);
    }

    void rule()
    {
        m_y += mm(kRuleGap);
        m_layout.rules.append(QLineF(m_layout.column.left(), m_y, m_layout.column.right(), m_y));
        m_y += mm(kRuleGap);
    }

    void space(double heightMm) { m_y += mm(heightMm); }

    ReceiptLayout finish(double fixedPageHeightMm)
    {
        m_layout.column.setBottom(m_y);
        const double height = fixedPageHeightMm > 0
                ? fixedPageHeightMm
                : (m_y / m_pixelsPerMm) + m_style.bottomMargin;
        m_layout.pageSize = QPageSize(QSizeF(m_style.pageWidth, height), QPageSize::Millimeter,
                                      QString(), QPageSize::ExactMatch);
        return m_layout;
    }

private:
    double mm(double millimetres) const { return millimetres * m_pixelsPerMm; }

    void place(const QString &text, const QFont &font, Qt::Alignment alignment, bool advance = true)
    {
        const double height = QFontMetricsF(font, &m_device).lineSpacing();
        const QRectF rect(m_layout.column.left(), m_y, m_layout.column.width(), height);
        m_layout.texts.append(PlacedText{text, font, rect, alignment | Qt::AlignVCenter});
        if (advance)
            m_y += height;
    }

    // Breaks at word boundaries where there are any, anywhere else (Chinese
    // text has none), so every line fits the width.
    QStringList wrapped(const QString &text, const QFont &font, double width) const
    {
        QTextLayout layout(text, font, &m_device);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        QStringList lines;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        lines.removeAll(QString());
        return lines;
    }

    const QPaintDevice &m_device;
    double m_pixelsPerMm;
    const PaperStyle &m_style;
    ReceiptLayout m_layout;
    double m_y = 0;
};

// The goods after the bill's total, set off like the total: each line, their
// sum, and the total due in the total's large type.
void writeGoods(ColumnWriter &writer, const Receipt &receipt, const PaperStyle &style)
{
    const QFont plain = writer.font(style.plainFont);
    for (const ReceiptRow &row : receipt.goods)
        writer.row(gbkToUnicode(row.caption), gbkToUnicode(row.value), plain);
    writer.row(gbkToUnicode(receipt.goodsSum.caption), gbkToUnicode(receipt.goodsSum.value), plain);
    writer.rule();
    writer.paragraph(gbkToUnicode(receipt.totalDue.caption), plain, Qt::AlignLeft);
    writer.paragraph(gbkToUnicode(receipt.totalDue.value), writer.font(style.totalFont, true), Qt::AlignHCenter);
    writer.rule();
}

} // namespace

ReceiptLayout layOutReceipt(const Receipt &receipt, ReceiptPaper paper, const QPaintDevice &device)
{
    const PaperStyle &style = styleOf(paper);
    ColumnWriter writer(device, style);
    const QFont plain = writer.font(style.plainFont);
    const QFont small = writer.font(style.plainFont * 0.85);

    if (!receipt.venueName.isEmpty())
        writer.paragraph(gbkToUnicode(receipt.venueName), writer.font(style.titleFont, true), Qt::AlignHCenter);
    writer.paragraph(gbkToUnicode(receipt.title), writer.font(style.plainFont * 1.2, true), Qt::AlignHCenter);
    writer.rule();
    for (const ReceiptRow &row : receipt.rows)
        writer.row(gbkToUnicode(row.caption), gbkToUnicode(row.value), plain);
    writer.rule();
    writer.paragraph(gbkToUnicode(receipt.total.caption), plain, Qt::AlignLeft);
    writer.paragraph(gbkToUnicode(receipt.total.value), writer.font(style.totalFont, true), Qt::AlignHCenter);
    writer.rule();
    if (!receipt.goods.isEmpty())
        writeGoods(writer, receipt, style);
    if (!receipt.footer.isEmpty()) {
        writer.paragraph(gbkToUnicode(receipt.footer), plain, Qt::AlignHCenter);
        writer.space(1);
    }
    writer.paragraph(gbkToUnicode(receipt.printedAt), small, Qt::AlignHCenter);
    return writer.finish(paper == ReceiptPaper::A4 ? kA4Height : 0);
}

void paintReceipt(QPainter &painter, const ReceiptLayout &layout)
{
    painter.save();
    painter.setPen(QPen(Qt::black, std::max(1.0, layout.column.width() / 400), Qt::DashLine));
    for (const QLineF &rule : layout.rules)
        painter.drawLine(rule);
    painter.setPen(Qt::black);
    for (const PlacedText &text : layout.texts) {
        painter.setFont(text.font);
        painter.drawText(text.rect, int(text.alignment) | Qt::TextSingleLine, text.text);
    }
    painter.restore();
}
