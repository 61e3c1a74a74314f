#pragma once

#include "ledger/ledger.h"
#include "tests/support/test_database.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <string>

// A test of the ledger run on a SQLite file and on PostgreSQL (skipped when
// the tests' server is not there), with a way past the ledger to its tables
// as another program would take.

enum class Backend { Sqlite, PostgreSql };

inline std::string backendName(const testing::TestParamInfo<Backend> &info)
{
    return info.param == Backend::Sqlite ? std::string("Sqlite") : std::string("PostgreSql");
}

class LedgerOnBackend : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        if (GetParam() == Backend::PostgreSql) {
            if (const QString missing = testServerMissing(); !missing.isEmpty())
                GTEST_SKIP() << missing.toStdString();
            m_scratch.emplace();
            const Result opened = Ledger::openDatabase(m_scratch->uri(), m_ledger);
            ASSERT_TRUE(opened.ok()) << opened.message().toStdString();
            return;
        }
        ASSERT_TRUE(m_dir.isValid());
        const Result opened = Ledger::openFile(filePath(), m_ledger);
        ASSERT_TRUE(opened.ok()) << opened.message().toStdString();
    }
    void TearDown() override
    {
        m_ledger.reset();
        if (QSqlDatabase::contains(kRaw)) {
            QSqlDatabase::database(kRaw, false).close();
            QSqlDatabase::removeDatabase(kRaw);
        }
    }

    QString filePath() const { return m_dir.filePath(QStringLiteral("koravel-ledger.sqlite")); }
    Ledger &ledger() { return *m_ledger; }
    bool onPostgreSql() const { return m_scratch.has_value(); }

    // A query on a connection of its own to the ledger's tables; on SQLite
    // with foreign keys enforced, as the ledger has them.
    QSqlQuery rawQuery()
    {
        if (m_scratch)
            return QSqlQuery(m_scratch->connection());
        QSqlDatabase db;
        if (QSqlDatabase::contains(kRaw)) {
            db = QSqlDatabase::database(kRaw);
        } else {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kRaw);
            db.setDatabaseName(filePath());
            EXPECT_TRUE(db.open());
        }
        QSqlQuery query(db);
        query.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        return query;
    }

    QTemporaryDir m_dir;
    std::optional<ScratchDatabase> m_scratch;
    std::unique_ptr<Ledger> m_ledger;

private:
    inline static const QString kRaw = QStringLiteral("raw");
};
