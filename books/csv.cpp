#include "books/csv.h"

#include "foundation/codepage.h"
#include "foundation/files.h"

namespace {

const QByteArray kByteOrderMark("\xef\xbb\xbf");
const QByteArray kRowEnd("\r\n");

bool needsQuotes(const QString &text)
{
    for (const QChar c : text) {
        if (c == u',' || c == u'"' || c == u'\r' || c == u'\n')
            return true;
    }
    return false;
}

// A plain decimal number as the tables write their figures: an optional
// "-", digits, an optional fraction. A spreadsheet reads it as the number it
// is, sign included.
bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isPlainNumber(const QString &text)
{
    qsizetype i = text.startsWith(u'-') ? 1 : 0;
    const qsizetype digitsStart = i;
    while (i < text.size() && isAsciiDigit(text.at(i)))
        ++i;
    if (i == digitsStart)
        return false;
    if (i < text.size() && text.at(i) == u'.') {
        const qsizetype fractionStart = ++i;
        while (i < text.size() && isAsciiDigit(text.at(i)))
            ++i;
        if (i == fractionStart)
            return false;
    }
    return i == text.size();
}

// A spreadsheet takes a cell that starts with one of these as a formula (a
// tab or CR before one is skipped by some), and an item name may start so:
// such a text gets a leading "'", which shows it as text.
bool mightRunAsFormula(const QString &text)
{
    if (text.isEmpty() || isPlainNumber(text))
        return false;
    const QChar first = text.front();
    return first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t'
            || first == u'\r';
}

} // namespace

QByteArray csvField(const QString &text)
{
    const QByteArray utf8 = (mightRunAsFormula(text) ? QStringLiteral("'") + text : text).toUtf8();
    if (!needsQuotes(text))
        return utf8;
    QByteArray quoted = utf8;
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}

QByteArray csvDocument(const QList<QStringList> &rows)
{
    QByteArray document = kByteOrderMark;
    for (const QStringList &row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i > 0)
                document += ',';
            document += csvField(row.at(i));
        }
        document += kRowEnd;
    }
    return document;
}

Result writeCsvFile(const QString &path, const QList<QStringList> &rows)
{
    if (!isGbkEncodable(path))
        return Result::failure(QStringLiteral("无法写入文件 %1：路径含有无法使用的字符，"
                                              "请换一个文件名或文件夹。")
                                       .arg(path));
    return writeWholeFile(unicodeToGbk(path), {csvDocument(rows)});
}
