/*
 * Moves a venue's data between a data folder and a database. Import opens a named connection and
 * brings the schema up to date. Then, in one transaction, it locks the three tables and refuses a
 * database that is not empty. It inserts the settings file's items and running uses, then each
 * month file's records in batches, in name order; any failure rolls everything back. Export
 * refuses a folder that already holds settings or month files. It then reads items and each month
 * through a SqlStore and writes their bytes unchanged. Statements gives every failure a
 * description of the step it was doing.
 */
#include "store/files_transfer.h"

#include "database/database_connection.h"
#include "database/schema_migrations.h"
#include "foundation/codepage.h"
#include "foundation/files.h"
#include "foundation/item_store.h"
#include "foundation/storage_paths.h"
#include "history/file_search.h"
#include "store/sql_rows.h"
#include "store/sql_store.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <utility>

namespace {

const QByteArray kSettingsName("ROOMSETTING.ini");
const QByteArray kHistoryName("History");
// A file matching this whose base name is not a month is counted as skipped, not imported.
const QByteArray kMonthPattern("*.WD.txt");
// Records per INSERT: the statement's values stay far below the server's
// limit of 65,535 parameters.
constexpr int kRecordsPerInsert = 1000;

// An empty folder stays empty, so paths stay relative. "D:\data" becomes "D:\data/"; "D:\data\" is
// returned as it is.
QByteArray withSeparator(const QByteArray &folder)
{
    if (folder.isEmpty() || folder.endsWith('/') || folder.endsWith('\\'))
        return folder;
    return folder + '/';
}

struct MonthFile {
    int month = 0;
    QByteArray path;
};

// The search returns bare names, so the folder is put in front of each. A name for which
// monthOfName gives 0 is no month and only counts as skipped.
QList<MonthFile> monthFilesIn(const QByteArray &historyFolder, TransferCounts &counts)
{
    QList<QByteArray> names;
    findFiles(historyFolder, kMonthPattern, names, /*withFolder=*/false, /*sorted=*/true,
              /*intoSubfolders=*/false);
    QList<MonthFile> months;
    for (const QByteArray &name : names) {
        const int month = monthOfName(fileBaseName(name));
        if (month == 0)
            ++counts.skippedFiles;
        else
            months.append({month, historyFolder + name});
    }
    return months;
}

// Runs a statement on the connection; a failure says what was being done.
class Statements {
public:
    explicit Statements(QSqlDatabase &database) : m_database(database) {}

    Result exec(QSqlQuery &query, const QString &doing, const QString &statement,
                const QList<QVariant> &values = {})
    {
        // A fresh forward-only query replaces the caller's, so the caller can step through the
        // result set after exec returns.
        query = QSqlQuery(m_database);
        query.setForwardOnly(true);
        // A statement without values runs as it is: LOCK, for one, cannot be
        // prepared.
        if (values.isEmpty()) {
            if (!query.exec(statement))
                return Result::failure(databaseFailure(m_database, doing, query.lastError().text()));
            return Result::success();
        }
        // Values are bound to the positional placeholders in list order.
        if (!query.prepare(statement))
            return Result::failure(databaseFailure(m_database, doing, query.lastError().text()));
        for (const QVariant &value : values)
            query.addBindValue(value);
        if (!query.exec())
            return Result::failure(databaseFailure(m_database, doing, query.lastError().text()));
        return Result::success();
    }
    // For statements whose result rows are not needed.
    Result exec(const QString &doing, const QString &statement, const QList<QVariant> &values = {})
    {
        QSqlQuery query;
        return exec(query, doing, statement, values);
    }

    QSqlDatabase &database() { return m_database; }

private:
    QSqlDatabase &m_database;
};

// Reads both counts in one row. For example, 3 items and 0 records already refuse the import.
Result refuseNonEmpty(Statements &statements)
{
    QSqlQuery query;
    if (Result looked = statements.exec(query, QStringLiteral("检查数据库是否为空"),
                                        QStringLiteral("SELECT (SELECT count(*) FROM items), "
                                                       "(SELECT count(*) FROM records)"));
        !looked)
        return looked;
    // A count query that returns no row is also a failure.
    if (!query.next())
        return Result::failure(QStringLiteral("无法检查数据库是否为空。"));
    const qint64 items = query.value(0).toLongLong();
    const qint64 records = query.value(1).toLongLong();
    if (items > 0 || records > 0)
        return Result::failure(QStringLiteral("数据库中已有 %1 个项目和 %2 条结账记录：只能导入到空的数据库，"
                                              "什么也没有导入。")
                                       .arg(items)
                                       .arg(records));
    return Result::success();
}

} // namespace

// Each item's values follow the column list: name and order, the numeric tariff values, the tariff
// texts, then status and start. The twelve placeholders match only when the tariff holds four
// values.
Result insertSettingsRows(QSqlDatabase &database, const SettingsRows &rows)
{
    Statements statements(database);
    // Maps each item's name to the id returned by RETURNING, so its running uses can refer to it.
    QHash<QString, qint64> ids;
    for (const ItemRow &item : rows.items) {
        QList<QVariant> values{item.name, item.displayOrder};
        for (const TariffValueRow &value : item.tariff)
            values.append(value.value ? QVariant(*value.value) : QVariant(QMetaType(QMetaType::Int)));
        for (const TariffValueRow &value : item.tariff)
            values.append(value.text ? QVariant(*value.text) : QVariant(QMetaType(QMetaType::QString)));
        values.append(item.statusText ? QVariant(*item.statusText) : QVariant(QMetaType(QMetaType::QString)));
        values.append(item.startText ? QVariant(*item.startText) : QVariant(QMetaType(QMetaType::QString)));
        QSqlQuery query;
        if (Result added = statements.exec(
                    query, QStringLiteral("导入项目“%1”").arg(item.name),
                    QStringLiteral("INSERT INTO items (name, display_order, initial_period, initial_fee, "
                                   "minimum_unit, overtime_price, initial_period_text, initial_fee_text, "
                                   "minimum_unit_text, overtime_price_text, status_text, start_text) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id"),
                    values);
            !added)
            return added;
        if (query.next())
            ids.insert(item.name, query.value(0).toLongLong());
    }
    for (const UseRow &use : rows.uses) {
        if (Result added = statements.exec(
                    QStringLiteral("导入项目“%1”的计时").arg(use.item),
                    QStringLiteral("INSERT INTO uses (item_id, started_at, start_text) VALUES (?, ?, ?)"),
                    {ids.value(use.item), use.start.toUTC(), gbkToUnicode(use.startText)});
            !added)
            return added;
    }
    return Result::success();
}

namespace {

// A second record of a use that has one already cannot be its record: kept
// as its bytes, so that it is exported as it was.
void keepRepeatedUsesAsLines(QList<RecordRow> &rows, QSet<std::pair<QString, QString>> &billed,
                             TransferCounts &counts)
{
    for (RecordRow &row : rows) {
        // Rows already kept as unreadable lines are neither checked nor registered as billed.
        if (row.isKept())
            continue;
        const std::pair<QString, QString> use{row.itemName(), row.texts[1]};
        if (!billed.contains(use)) {
            billed.insert(use);
            continue;
        }
        RecordRow kept;
        // CR LF is added back so that export writes the line's exact bytes.
        kept.keptLine = recordLineOf(row) + "\r\n";
        row = std::move(kept);
        ++counts.repeatedRecords;
    }
}

Result insertMonth(Statements &statements, int month, const QList<RecordRow> &rows)
{
    // Batches of kRecordsPerInsert. For example, 2,500 rows give statements of 1,000, 1,000 and
    // 500 records.
    for (qsizetype first = 0; first < rows.size(); first += kRecordsPerInsert) {
        const qsizetype count = std::min<qsizetype>(kRecordsPerInsert, rows.size() - first);
        QList<QVariant> values;
        for (qsizetype i = first; i < first + count; ++i)
            values += SqlStore::recordValues(month, QString(), rows[i]);
        if (Result added = statements.exec(QStringLiteral("导入 %1 月的结账记录").arg(month),
                                           SqlStore::recordInsertStatement(int(count)), values);
            !added)
            return added;
    }
    return Result::success();
}

// The lock must come before the emptiness check, or a second import could pass the check while
// this one is still inserting.
Result importInTransaction(Statements &statements, const QByteArray &folder, const TransferProgress &progress,
                           TransferCounts &counts)
{
    // Two imports at once would both find the database empty.
    if (Result locked = statements.exec(QStringLiteral("锁定数据库"),
                                        QStringLiteral("LOCK TABLE items, uses, records IN EXCLUSIVE MODE"));
        !locked)
        return locked;
    if (Result empty = refuseNonEmpty(statements); !empty)
        return empty;

    // An error in a month file's name does not stop the import. It is only counted, and the import
    // stops only when there is neither a settings file nor any month.
    const QList<MonthFile> months = monthFilesIn(folder + kHistoryName + '/', counts);
    if (!fileExists(folder + kSettingsName) && months.isEmpty())
        return Result::failure(QStringLiteral("文件夹 %1 中没有设置文件（%2）也没有历史记录，什么也没有导入。")
                                       .arg(platformPath(folder), QString::fromLatin1(kSettingsName)));
    SettingsRows settings;
    if (Result read = settingsToRows(readWholeFile(folder + kSettingsName), settings); !read)
        return read;
    counts.items = settings.items.size();
    counts.runningUses = settings.uses.size();
    // Sections under a repeated name are counted, not inserted.
    counts.repeatedItems = settings.repeatedNames.size();
    progress(QStringLiteral("项目：%1 个（其中 %2 个正在计时）").arg(counts.items).arg(counts.runningUses));
    if (Result added = insertSettingsRows(statements.database(), settings); !added)
        return added;

    QSet<std::pair<QString, QString>> billed;
    for (const MonthFile &file : months) {
        QList<RecordRow> rows = monthToRows(readWholeFile(file.path));
        // Done before counting, so repeats are among the kept rows below.
        keepRepeatedUsesAsLines(rows, billed, counts);
        qsizetype unreadable = 0;
        for (const RecordRow &row : rows)
            unreadable += row.isKept() ? 1 : 0;
        if (Result added = insertMonth(statements, file.month, rows); !added)
            return added;
        ++counts.months;
        counts.records += rows.size() - unreadable;
        counts.unreadableLines += unreadable;
        progress(QStringLiteral("%1：%2 行").arg(platformPath(file.path)).arg(rows.size()));
    }
    // Lines kept because their use was billed before are not unreadable.
    counts.unreadableLines -= counts.repeatedRecords;
    return Result::success();
}

} // namespace

// The optional parts appear only for counts above zero.
QString transferSummary(const TransferCounts &counts)
{
    QString summary = QStringLiteral("共 %1 个项目（%2 个正在计时），%3 个月份，%4 条结账记录")
                              .arg(counts.items)
                              .arg(counts.runningUses)
                              .arg(counts.months)
                              .arg(counts.records);
    if (counts.unreadableLines > 0)
        summary += QStringLiteral("，%1 行无法读取（原样保留）").arg(counts.unreadableLines);
    if (counts.repeatedRecords > 0)
        summary += QStringLiteral("，%1 条重复结账的记录（原样保留）").arg(counts.repeatedRecords);
    if (counts.repeatedItems > 0)
        summary += QStringLiteral("，%1 个重名的项目段（未导入）").arg(counts.repeatedItems);
    if (counts.skippedFiles > 0)
        summary += QStringLiteral("，%1 个文件不是月份文件（未导入）").arg(counts.skippedFiles);
    return summary + QStringLiteral("。");
}

Result importFilesStore(const DatabaseUri &uri, const QByteArray &folderPath, const TransferProgress &progress,
                        TransferCounts &counts)
{
    const QByteArray folder = withSeparator(folderPath);
    // One connection name per thread, so the import does not share another thread's connection.
    const QString name = connectionNameForThisThread(QStringLiteral("import"));
    Result result = Result::success();
    {
        QSqlDatabase database;
        result = openDatabase(uri, name, database);
        if (result)
            result = migrateSchema(database);
        if (result && !database.transaction())
            result = Result::failure(databaseFailure(database, QStringLiteral("开始导入"),
                                                     database.lastError().text()));
        if (result) {
            Statements statements(database);
            TransferCounts read;
            // Counts go into a local copy. The caller's counts are set only when the commit
            // succeeds.
            result = importInTransaction(statements, folder, progress, read);
            if (result && !database.commit())
                result = Result::failure(databaseFailure(database, QStringLiteral("提交导入"),
                                                         database.lastError().text()));
            if (result)
                counts = read;
            else
                database.rollback();
        }
    }
    closeDatabase(name);
    return result;
}

Result exportFilesStore(const DatabaseUri &uri, const QByteArray &folderPath, const TransferProgress &progress,
                        TransferCounts &counts)
{
    const QByteArray folder = withSeparator(folderPath);
    const QByteArray historyFolder = folder + kHistoryName + '/';
    TransferCounts ignored;
    // Any "*.WD.txt" file refuses the export, even one that is not named by a month.
    if (fileExists(folder + kSettingsName) || !monthFilesIn(historyFolder, ignored).isEmpty()
        || ignored.skippedFiles > 0)
        return Result::failure(QStringLiteral("文件夹 %1 中已有设置文件或历史记录，导出不会覆盖它们：请换一个空文件夹。")
                                       .arg(platformPath(folder)));
    SqlStore store(uri, 0, QString());
    QByteArray items;
    if (Result read = store.readItems(items); !read)
        return read;
    // Creates the History folder, and with it the target folder, before anything is written.
    if (!ensureDirectory(historyFolder))
        return Result::failure(QStringLiteral("无法创建文件夹 %1。").arg(platformPath(historyFolder)));
    if (Result written = writeWholeFile(folder + kSettingsName, {items}); !written)
        return written;
    TransferCounts written;
    SettingsRows rows;
    // The counts come from parsing the bytes just written. If parsing fails, they stay 0 and the
    // export goes on.
    if (settingsToRows(items, rows)) {
        written.items = rows.items.size();
        written.runningUses = rows.uses.size();
    }
    progress(QStringLiteral("%1：%2 个项目").arg(platformPath(folder + kSettingsName)).arg(written.items));
    for (const QByteArray &month : store.historyMonths()) {
        QByteArray bytes;
        if (Result read = store.readHistoryMonth(month, bytes); !read)
            return read;
        // The month's base name plus ".txt" gives back its file name, for example "202507.WD.txt".
        const QByteArray path = historyFolder + month + ".txt";
        if (Result saved = writeWholeFile(path, {bytes}); !saved)
            return saved;
        qsizetype lines = 0;
        for (const RecordRow &row : monthToRows(bytes)) {
            // Here every kept row, a repeated record included, counts as an unreadable line.
            ++(row.isKept() ? written.unreadableLines : written.records);
            ++lines;
        }
        ++written.months;
        progress(QStringLiteral("%1：%2 行").arg(platformPath(path)).arg(lines));
    }
    // Set only after every file has been written, so a failure leaves the caller's counts as they
    // were.
    counts = written;
    return Result::success();
}
