#pragma once

// A busy year in a SQLite ledger, for the benchmarks of the goods books:
// `bills` bills spread over 2025 from 1 January 10:00, a quarter of them
// counter sales, each with goods of 18.50 yuan on two lines (two of one of
// three goods at 5 yuan, one of a fourth at 8.50 yuan).

#include "ledger/ledger.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTime>
#include <QVariant>

#include <memory>
#include <tuple>

namespace bench {

// The bills written straight into the ledger's tables, in one transaction:
// through the ledger's calls each would be a transaction of its own.
inline void fillLedgerYear(const QString &path, const QList<std::int64_t> &goods, int bills)
{
    const QString name = QStringLiteral("busy-ledger-fill");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.open();
        db.transaction();
        QSqlQuery bill(db);
        bill.prepare(QStringLiteral("INSERT INTO ledger_settlements (item_name, start_text, settled_at_ms, time_fee, "
                                    "goods, payment, pending) VALUES (?, ?, ?, ?, ?, 0, 0)"));
        QSqlQuery line(db);
        line.prepare(QStringLiteral("INSERT INTO ledger_lines (settlement_id, good_id, good_name, unit_price, quantity) "
                                    "VALUES (?, ?, ?, ?, ?)"));
        const qint64 start = QDateTime(QDate(2025, 1, 1), QTime(10, 0)).toMSecsSinceEpoch();
        const qint64 step = qint64(365) * 24 * 3600 * 1000 / bills;
        for (int i = 0; i < bills; ++i) {
            const bool counter = i % 4 == 0;
            bill.addBindValue(counter ? QVariant(QMetaType::fromType<QString>()) : QVariant(QStringLiteral("A%1").arg(i % 30)));
            bill.addBindValue(counter ? QVariant(QMetaType::fromType<QString>()) : QVariant(QString::number(i)));
            bill.addBindValue(start + i * step);
            bill.addBindValue(counter ? 0 : 7000);
            bill.addBindValue(500 * 2 + 850);
            bill.exec();
            const QVariant id = bill.lastInsertId();
            for (const auto &[good, price, quantity] : {std::tuple{goods.at(i % 3), 500, 2}, {goods.at(3), 850, 1}}) {
                line.addBindValue(id);
                line.addBindValue(qlonglong(good));
                line.addBindValue(QStringLiteral("商品%1").arg(good));
                line.addBindValue(price);
                line.addBindValue(quantity);
                line.exec();
            }
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase(name);
}

// Makes the ledger at path with its four goods and the busy year; the
// ledger stays open in `ledger`. False when it cannot be made.
inline bool makeBusyLedgerYear(const QString &path, int bills, std::unique_ptr<Ledger> &ledger)
{
    if (!Ledger::openFile(path, ledger))
        return false;
    QList<std::int64_t> goods;
    for (int g = 0; g < 4; ++g) {
        std::int64_t id = 0;
        if (!ledger->addGood(Good{0, QStringLiteral("商品%1").arg(g), 500, std::nullopt, std::nullopt, false}, id))
            return false;
        goods.append(id);
    }
    fillLedgerYear(path, goods, bills);
    return true;
}

}  // namespace bench
