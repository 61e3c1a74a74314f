#pragma once

class QLabel;
class QString;

// Ways of showing a value in a label of fixed size without cutting it. Both
// take the label's geometry and font as set, and leave the label as plain as
// before (same font, no tooltip) when the text fits.

// Shows the text elided at its end when it is wider than the label, with the
// whole text as the label's tooltip.
void setElidedText(QLabel *label, const QString &text);

// Shows the text in the label's font, made a pixel smaller at a time until the
// text fits the label's width, but not below minimumPixelSize; a text that
// does not fit even then is elided with the whole text as tooltip.
void setShrunkText(QLabel *label, const QString &text, int minimumPixelSize);
