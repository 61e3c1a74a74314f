#include "widgets/value_fitting.h"

#include <QFontMetrics>
#include <QLabel>

namespace {

int textRoom(const QLabel *label)
{
    return label->contentsRect().width() - 2 * label->margin();
}

bool fits(const QLabel *label, const QFont &font, const QString &text)
{
    return QFontMetrics(font).horizontalAdvance(text) <= textRoom(label);
}

} // namespace

void setElidedText(QLabel *label, const QString &text)
{
    const QString shown = label->fontMetrics().elidedText(text, Qt::ElideRight, textRoom(label));
    label->setText(shown);
    label->setToolTip(shown == text ? QString() : text);
}

void setShrunkText(QLabel *label, const QString &text, int minimumPixelSize)
{
    QFont font = label->font();
    // Fonts of the windows are given in pixels; a point-sized font is
    // measured in the same steps through its pixel height.
    int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height();
    while (!fits(label, font, text) && pixels > minimumPixelSize) {
        --pixels;
        font.setPixelSize(pixels);
    }
    label->setFont(font);
    setElidedText(label, text);
}
