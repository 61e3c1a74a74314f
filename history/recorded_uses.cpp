#include "history/recorded_uses.h"

#include "foundation/files.h"
#include "foundation/texts.h"

#include <QByteArrayMatcher>
#include <QDate>

namespace {

const QByteArray kLineEnd("\r\n");
const QByteArray kFieldSeparator("@");
constexpr qsizetype kMonthDigits = 6;  // yyyyMM

// The month file name's "yyyyMM", or nothing.
std::optional<QDate> monthOfFileName(const QByteArray &fileName)
{
    if (fileName.size() < kMonthDigits)
        return std::nullopt;
    for (qsizetype i = 0; i < kMonthDigits; ++i) {
        if (fileName[i] < '0' || fileName[i] > '9')
            return std::nullopt;
    }
    const QDate month(fileName.left(4).toInt(), fileName.mid(4, 2).toInt(), 1);
    if (!month.isValid())
        return std::nullopt;
    return month;
}

// The line starting at `start`, up to its CR LF or the end of the text.
QByteArray lineAt(QByteArrayView text, qsizetype start)
{
    const qsizetype end = text.indexOf(QByteArrayView(kLineEnd), start);
    return text.sliced(start, (end < 0 ? text.size() : end) - start).toByteArray();
}

// Where a line of the text starts with the prefix, or -1. CR LF never holds
// a trail byte, so a match right after one starts on a whole character.
qsizetype findLineStartingWith(QByteArrayView text, const QByteArray &prefix)
{
    const QByteArrayMatcher matcher(prefix);
    for (qsizetype at = matcher.indexIn(text); at >= 0; at = matcher.indexIn(text, at + 1)) {
        if (at == 0 || (at >= 2 && text.sliced(at - 2, 2) == QByteArrayView(kLineEnd)))
            return at;
    }
    return -1;
}

} // namespace

QList<QByteArray> historyFilesOfUse(const QByteArray &historyPath)
{
    QList<QByteArray> paths{historyPath};
    const qsizetype separator = historyPath.lastIndexOf(kPathSeparator);
    const QByteArray folder = historyPath.left(separator + 1);
    const QByteArray fileName = historyPath.mid(separator + 1);
    const std::optional<QDate> month = monthOfFileName(fileName);
    if (!month)
        return paths;
    const QDate previous = month->addMonths(-1);
    const QByteArray previousName =
            QByteArray::number(previous.year()).rightJustified(4, '0')
            + QByteArray::number(previous.month()).rightJustified(2, '0');
    paths.append(folder + previousName + fileName.mid(kMonthDigits));
    return paths;
}

RecordedUses RecordedUses::read(const QList<QByteArray> &paths)
{
    RecordedUses uses;
    for (const QByteArray &path : paths) {
        uses.m_paths.append(path);
        uses.m_texts.append(bytesToText(readWholeFile(path)));
    }
    return uses;
}

std::optional<RecordOfUse> RecordedUses::find(const QByteArray &itemName,
                                              const QByteArray &startTime) const
{
    const QByteArray prefix = itemName + kFieldSeparator + startTime + kFieldSeparator;
    for (qsizetype i = 0; i < m_texts.size(); ++i) {
        const qsizetype at = findLineStartingWith(m_texts[i], prefix);
        if (at >= 0)
            return RecordOfUse{m_paths[i], splitText(lineAt(m_texts[i], at), kFieldSeparator)};
    }
    return std::nullopt;
}
