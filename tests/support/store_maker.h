#pragma once

#include "history/history_file.h"
#include "store/store.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

// What the command suite that runs against every kind of store
// (tests/store/store_contract_test.cpp) needs of a kind: fresh data for one
// test, filled as the test asks, and stores on that data as desks open them.
//
// Another kind of store joins the suite with one maker: derive from
// StoreMaker, give a function that makes one (and skips the test, with
// GTEST_SKIP in the fixture, when its server cannot be had), and add a
// StoreKind for it to kStoreKinds in store_contract_test.cpp. Every case of
// the suite then runs against it as well.
class StoreMaker {
public:
    virtual ~StoreMaker() = default;

    // Fills the empty data with the items of settings content (GBK, CR LF, as
    // the files store holds them; items in file order). Called at most once,
    // before the first desk opens.
    virtual void seedItems(const QByteArray &settingsContent) = 0;
    // A checkout already recorded, in the month named as HistorySource names
    // it ("202507.WD"), as a checkout stopped after storing its record leaves
    // it: the item is not touched. May come before or after desks opened.
    // The desks record their own checkouts in July 2025.
    virtual void seedRecord(const QByteArray &month, const HistoryRecord &record) = 0;

    // A store on the data, as one desk opens it; every call is another desk.
    virtual std::unique_ptr<Store> openDesk() = 0;
};

struct StoreKind {
    const char *name;  // a test name part: letters and digits only
    std::function<std::unique_ptr<StoreMaker>()> make;
};

// The files of a temporary data folder (TestStorage) whose copies were
// started in July 2025.
std::unique_ptr<StoreMaker> makeFilesStoreMaker();

// A database of its own on the tests' PostgreSQL server (test_database.h),
// its items seeded through the import; skips the test (and gives nothing)
// when no server is there.
std::unique_ptr<StoreMaker> makeSqlStoreMaker();
