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

} // namespace

QByteArray csvField(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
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
