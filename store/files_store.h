#pragma once

#include "store/store.h"

#include <QByteArray>

class FileChangeWatch;

// The store of one data folder: the settings file (ROOMSETTING.ini) and the
// month files beside it (History/yyyyMM.WD.txt), GBK, CR LF, byte-compatible
// with the Windows version. Every command is the command function of the
// same name over these paths (item_commands.h, start_timing.h,
// store_recovery.h), under the store lock of the settings file.
//
// The history path is the month file this copy of the program records its
// checkouts in; a use's record is looked for in every month file that can
// hold it (historyFilesOfUse). The months are the "*.WD.txt" files of that
// file's folder.
//
// changedElsewhere comes shortly after the settings file or its folder
// changed (FileChangeWatch), also after this object's own writes; the watch
// runs only while something is connected to the signal.
class FilesStore : public Store {
    Q_OBJECT
public:
    FilesStore(QByteArray settingsPath, QByteArray historyPath, QObject *parent = nullptr);
    ~FilesStore() override;

    const QByteArray &settingsPath() const { return m_settingsPath; }
    const QByteArray &historyPath() const { return m_historyPath; }

    QString placeName() const override;
    QString unavailableReason() const override;

    Result readItems(QByteArray &content) override;
    StableRead lookAtItems(const QByteArray &known) override;

    Result checkNewItem(const QString &name, const TariffTexts &tariff) override;
    Result addItem(const QString &name, const TariffTexts &tariff) override;
    Result modifyItem(const SeenItem &seen, const TariffTexts &tariff) override;
    Result removeItem(const SeenItem &seen) override;
    Result startTiming(const SeenItem &seen, const QByteArray &startTime) override;
    Result returnItemToIdle(const SeenItem &seen) override;
    Result switchItem(const SeenItem &source, const QByteArray &target) override;
    CheckoutOutcome checkOut(const SeenItem &seen, const HistoryRecord &record) override;

    RecoveryReport recover() override;
    // Looks where the checkout's own look-up looks (recorded_uses.h): the
    // month files that can hold a record of each use.
    Result findRecordedUses(const QList<UseTexts> &uses, QList<bool> &recorded) override;

    // The base names of the month files ("202507.WD"), sorted by name as the
    // file search sorts them: oldest first.
    QList<QByteArray> historyMonths() override;
    // The month file's bytes: a missing file is an empty month; a name that
    // is not a month of this folder's (empty, or holding a path separator)
    // is refused.
    Result readHistoryMonth(const QByteArray &month, QByteArray &content) override;

protected:
    void connectNotify(const QMetaMethod &signal) override;

private:
    QByteArray historyFolder() const;

    const QByteArray m_settingsPath;
    const QByteArray m_historyPath;
    FileChangeWatch *m_watch = nullptr;
};
