#include "mainwindow/item_list_rows.h"

#include "foundation/codepage.h"
#include "foundation/numbers.h"
#include "foundation/stored_texts.h"

namespace {

ItemListModel::RowTexts rowFromSettings(const IniSnapshot &settings, int position,
                                        const QByteArray &name)
{
    static const QByteArray minutesSuffix = gbkFromUtf8(" 分钟");
    static const QByteArray yuanSuffix = gbkFromUtf8(" 元");
    ItemListModel::RowTexts row;
    row[ItemListModel::Id] = intToText(position);
    row[ItemListModel::Name] = name;
    row[ItemListModel::Status] = settings.value(name, storedtext::kStatusKey, storedtext::kIdle);
    row[ItemListModel::StartTime] = settings.value(name, storedtext::kStartTimeKey, storedtext::kNone);
    row[ItemListModel::Duration] = storedtext::kNone;
    row[ItemListModel::Fee] = storedtext::kNone;
    row[ItemListModel::MinimumUnit] = settings.value(name, storedtext::kMinimumUnitKey) + minutesSuffix;
    row[ItemListModel::OvertimePrice] = settings.value(name, storedtext::kOvertimePriceKey) + yuanSuffix;
    return row;
}

} // namespace

ItemListRows itemListRowsFrom(const SettingsSnapshot &snapshot)
{
    const QList<QByteArray> &names = snapshot.itemNames;
    const IniSnapshot &settings = snapshot.values;
    ItemListRows shown;
    shown.rows.reserve(names.size());
    shown.storedStatuses.reserve(names.size());
    for (int i = 0; i < names.size(); ++i) {
        shown.rows.append(rowFromSettings(settings, i + 1, names[i]));
        shown.storedStatuses.append(settings.value(names[i], storedtext::kStatusKey));
    }
    return shown;
}
