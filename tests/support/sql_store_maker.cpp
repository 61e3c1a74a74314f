/*
 * Provides the StoreMaker for the database store. Each maker owns a scratch database, which the
 * constructor migrates to the current schema. seedItems and seedRecord fill it through the
 * import's row conversions and a direct insert. openDesk opens SqlStore instances on that
 * database, each under its own desk name. makeSqlStoreMaker skips the test instead when no test
 * server can be had.
 */
#include "tests/support/store_maker.h"

#include "database/schema_migrations.h"
#include "store/files_transfer.h"
#include "store/sql_rows.h"
#include "store/sql_store.h"
#include "tests/support/test_database.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <optional>
#include <stdexcept>

namespace {

// The desks record their checkouts in July 2025, as the files store's do.
constexpr int kRecordMonth = 202507;

class SqlStoreMaker : public StoreMaker {
public:
    SqlStoreMaker()
    {
        needCoreApplication();
        m_database.emplace();
        QSqlDatabase connection = m_database->connection();
        if (const Result migrated = migrateSchema(connection); !migrated)
            throw std::runtime_error(migrated.message().toStdString());
    }

    void seedItems(const QByteArray &settingsContent) override
    {
        SettingsRows rows;
        if (const Result read = settingsToRows(settingsContent, rows); !read)
            throw std::runtime_error(read.message().toStdString());
        QSqlDatabase connection = m_database->connection();
        if (const Result added = insertSettingsRows(connection, rows); !added)
            throw std::runtime_error(added.message().toStdString());
    }

    void seedRecord(const QByteArray &month, const HistoryRecord &record) override
    {
        // The record goes through the same line-to-rows conversion a month file does, CR LF
        // included, and the code takes rows.first() as its row.
        QList<RecordRow> rows = monthToRows(record.toLine() + "\r\n");
        // A use recorded in another month file too is kept there as its line,
        // as the import keeps it.
        const QString sameUse = QStringLiteral("SELECT count(*) FROM records WHERE item_name = '%1' AND start_text = '%2'")
                                        .arg(rows.first().itemName(), rows.first().texts.value(1));
        // When the same item and start text are already in records, the row is replaced by one
        // holding only the raw line, so the repeat is stored as a kept line rather than a second
        // parsed checkout.
        if (!rows.first().isKept() && m_database->value(sameUse).toInt() > 0) {
            RecordRow kept;
            kept.keptLine = record.toLine() + "\r\n";
            rows.first() = kept;
        }
        QSqlQuery query(m_database->connection());
        // A one-row insert. recordValues gives the values in placeholder order, for the month
        // parsed from a name such as 202507.WD.
        query.prepare(SqlStore::recordInsertStatement(1));
        for (const QVariant &value : SqlStore::recordValues(monthOfName(month), QString(), rows.first()))
            query.addBindValue(value);
        if (!query.exec())
            throw std::runtime_error("cannot insert a record");
    }

    std::unique_ptr<Store> openDesk() override
    {
        // The pre-incremented counter names the desks desk 1, desk 2 and so on. Every desk records
        // its checkouts in kRecordMonth.
        auto store = std::make_unique<SqlStore>(m_database->uri(), kRecordMonth,
                                                QStringLiteral("desk %1").arg(++m_desks));
        if (const Result opened = store->open(); !opened)
            throw std::runtime_error(opened.message().toStdString());
        return store;
    }

private:
    std::optional<ScratchDatabase> m_database;
    int m_desks = 0;
};

} // namespace

std::unique_ptr<StoreMaker> makeSqlStoreMaker()
{
    if (const QString missing = testServerMissing(); !missing.isEmpty()) {
        // GTEST_SKIP returns from the function it is written in, so it sits in a void lambda. The
        // maker then returns null, which callers must check.
        [&] { GTEST_SKIP() << missing.toStdString(); }();
        return nullptr;
    }
    return std::make_unique<SqlStoreMaker>();
}
