#include "widgets/integer_box.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolTip>
#include <QValidator>

namespace {

constexpr char16_t kFullWidthZero = u'\uFF10';
constexpr char16_t kFullWidthNine = u'\uFF19';
constexpr char16_t kFullWidthMinus = u'\uFF0D';
// Long enough to be read, short enough not to linger over the boxes below.
constexpr int kTipMilliseconds = 4000;

// The ASCII character an integer box keeps for c, or a null character when
// the box refuses it.
QChar integerCharacter(QChar c)
{
    const char16_t code = c.unicode();
    if ((code >= u'0' && code <= u'9') || code == u'-')
        return c;
    if (code >= kFullWidthZero && code <= kFullWidthNine)
        return QChar(char16_t(u'0' + (code - kFullWidthZero)));
    if (code == kFullWidthMinus)
        return QChar(u'-');
    return {};
}

// The line edit asks this for every change to its text. A text with a refused
// character is invalid, so the line edit undoes the change as a whole and
// reports it (QLineEdit::inputRejected).
class IntegerCharactersValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString &input, int &) const override
    {
        for (QChar &c : input) {
            const QChar kept = integerCharacter(c);
            if (kept.isNull())
                return Invalid;
            c = kept;
        }
        return Acceptable;
    }
};

// Shows the refusal tip at the box, and puts it away once the box takes the
// operator's next change or loses the focus, so it never stands beside a
// text it no longer explains. Where the platform hides tooltips at every key
// release, the tip for a refused key is shown again when that key is let go;
// otherwise it would flash for the length of a key press.
class RefusalTip : public QObject {
public:
    explicit RefusalTip(QLineEdit *edit) : QObject(edit), m_edit(edit)
    {
        edit->installEventFilter(this);
        QObject::connect(edit, &QLineEdit::inputRejected, this, &RefusalTip::showForRefusal);
        QObject::connect(edit, &QLineEdit::textEdited, this, &RefusalTip::hide);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            m_showAgainOnRelease = false;
        } else if (event->type() == QEvent::KeyRelease && m_showAgainOnRelease) {
            m_showAgainOnRelease = false;
            show();
        } else if (event->type() == QEvent::FocusOut) {
            hide();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void showForRefusal()
    {
        // The program's own texts are not the operator's input: a stored
        // value put in the box is no reason for a tip.
        if (!m_edit->hasFocus())
            return;
        show();
        m_showAgainOnRelease = true;
    }

    void show()
    {
        // A tooltip appears a little below and right of the point given, so
        // the middle of the box's left edge puts it just under the box.
        const QPoint at = m_edit->mapToGlobal(QPoint(0, m_edit->height() / 2));
        QToolTip::showText(at, integerBoxRefusalTip(), m_edit, QRect(), kTipMilliseconds);
    }

    void hide()
    {
        m_showAgainOnRelease = false;
        // Another widget's tooltip is not ours to hide.
        if (QToolTip::isVisible() && QToolTip::text() == integerBoxRefusalTip())
            QToolTip::hideText();
    }

    QLineEdit *m_edit;
    bool m_showAgainOnRelease = false;
};

} // namespace

QString integerBoxRefusalTip()
{
    return QStringLiteral("只能输入整数");
}

void makeIntegerBox(QLineEdit *edit)
{
    edit->setValidator(new IntegerCharactersValidator(edit));
    new RefusalTip(edit);
}
