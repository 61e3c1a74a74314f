#pragma once

#include "foundation/result.h"
#include "foundation/stable_read.h"
#include "history/history_file.h"
#include "history/history_source.h"
#include "store/item_commands.h"
#include "store/store_recovery.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <utility>

// Where the venue's items and checkouts are kept, and the one way every
// window, the live list, the start-up recovery, the history window and the
// books reach them. Two kinds exist: the files of the data folder (the
// default, byte-compatible with the settings and month files of the Windows
// version) and a shared database for a venue with several desks. No window
// asks which kind it talks to.
//
// Every command takes what the operator saw (SeenItem), checks under the
// store's own lock or inside its own transaction that the item is still so,
// and then changes everything or nothing; the rules of each command are those
// of item_commands.h and start_timing.h, and so are its messages. A command
// refused because another desk or program changed the item first says so in
// Chinese (refusedAsChanged).
//
// Texts are GBK bytes on this interface, as in the files; a database keeps
// them as Unicode and converts at its own boundary.
//
// The commands and changedElsewhere belong to the thread the store lives on
// (the GUI thread); readItems, lookAtItems and the HistorySource reads may be
// called from any thread at the same time.
class Store : public QObject, public HistorySource {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Store() override = default;

    // Where the data lives, for the status bar: empty for the files of the
    // data folder (nothing is shown then), otherwise words naming the place
    // ("数据库 host/dbname").
    virtual QString placeName() const = 0;

    // Empty while commands can reach the data; otherwise why they cannot, in
    // Chinese ("数据库连接已断开，正在重新连接…"): every command is refused with
    // that reason until it is empty again.
    virtual QString unavailableReason() const = 0;

    // The items as the settings file's content: exactly the bytes the files
    // store holds (GBK, CR LF, one section per item in display order; empty
    // when there are none), for a reader that reads once (a window opening,
    // a bill): data still being changed is waited for, up to about a second,
    // as readSettledFile waits. A failure leaves content empty and names the
    // place and the reason.
    virtual Result readItems(QByteArray &content) = 0;

    // One look at the items' content for a reader that looks again and again
    // (the list's reloads, the live refresh once a second), by the rules of
    // readStableFile: `known` is the content the reader holds, so that an
    // unchanged store is told cheaply (sameAsKnown); data still being changed
    // is not waited for but reported Unsettled, to be looked at again; Missing
    // is an empty store. See SettingsReader::apply.
    virtual StableRead lookAtItems(const QByteArray &known) = 0;

    // The commands; see item_commands.h, start_timing.h and store_recovery.h
    // for what each one checks, writes, refuses and says. checkNewItem only
    // reads. The checks against a use already recorded in the same second
    // (start, switch) and the idempotent checkout look wherever this store
    // keeps the use's record.
    virtual Result checkNewItem(const QString &name, const TariffTexts &tariff) = 0;
    virtual Result addItem(const QString &name, const TariffTexts &tariff) = 0;
    virtual Result modifyItem(const SeenItem &seen, const TariffTexts &tariff) = 0;
    virtual Result removeItem(const SeenItem &seen) = 0;
    virtual Result startTiming(const SeenItem &seen, const QByteArray &startTime) = 0;
    virtual Result returnItemToIdle(const SeenItem &seen) = 0;
    virtual Result switchItem(const SeenItem &source, const QByteArray &target) = 0;
    virtual CheckoutOutcome checkOut(const SeenItem &seen, const HistoryRecord &record) = 0;

    // Finishes at start-up what a crash cut short.
    virtual RecoveryReport recover() = 0;

    // The uses (item name and start-time text, GBK, as the settings hold
    // them) that have a record where this store keeps its checkouts:
    // recorded[i] tells of uses[i]. By default every month is read, newest
    // first, until all are found; a store that knows which months can hold a
    // use's record reads only those. A failure names the place and leaves
    // recorded empty.
    using UseTexts = std::pair<QByteArray, QByteArray>;
    virtual Result findRecordedUses(const QList<UseTexts> &uses, QList<bool> &recorded);

signals:
    // The data may have been changed by another desk or program; it may also
    // follow this object's own commands. The list looks again (lookAtItems)
    // and reloads when the content differs.
    void changedElsewhere();
    // unavailableReason() changed.
    void availabilityChanged();
};
