#pragma once

#include "foundation/result.h"
#include "history/history_file.h"
#include "history/history_source.h"
#include "store/item_commands.h"
#include "store/store_recovery.h"

#include <QByteArray>
#include <QObject>
#include <QString>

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
// of item_commands.h. A command refused because another desk or program
// changed the item first says so in Chinese (refusedAsChanged).
//
// Texts are GBK bytes on this interface, as in the files; a database keeps
// them as Unicode and converts at its own boundary.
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
    // store holds (GBK, CR LF, one section per item in display order). May be
    // called from any thread (the live refresh reads on a thread of its own).
    // A failure leaves content untouched and names the place and the reason.
    virtual Result readItems(QByteArray &content) = 0;

    // The commands; see item_commands.h, start_timing.h and store_recovery.h
    // for what each one checks, writes and refuses.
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

signals:
    // The data changed by another desk or program (not by a command of this
    // object): the list reloads.
    void changedElsewhere();
    // unavailableReason() changed.
    void availabilityChanged();
};
