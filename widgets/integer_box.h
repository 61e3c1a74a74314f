#pragma once

#include <QString>

class QLineEdit;

// Makes the line edit an integer box. It takes ASCII digits and "-", and
// full-width digits and minus (as an input method in full-width mode gives
// them) as their ASCII forms. Any other character is refused: a typed key
// leaves the text as it was, and a paste or an input method's text that holds
// one is refused whole, so "12.5" never becomes "125". Each refusal the
// operator causes while working in the box (the box has the focus) shows
// integerBoxRefusalTip() as a tooltip at the box. Whether the text is a whole
// number in range is left to whoever reads it.
void makeIntegerBox(QLineEdit *edit);

// "只能输入整数".
QString integerBoxRefusalTip();
