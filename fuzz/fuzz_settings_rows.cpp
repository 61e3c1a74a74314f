// Reads arbitrary bytes as settings content into the database's rows and
// renders them back: the content rendered from the rows is read into the very
// same rows, rendering those again gives the same bytes, and the reader reads
// in it the same six values of every item that it reads in the input.

#include "foundation/item_store.h"
#include "foundation/stored_texts.h"
#include "store/sql_rows.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

const std::array<const char *, 6> kKeys{
    storedtext::kInitialPeriodKey, storedtext::kInitialFeeKey, storedtext::kMinimumUnitKey,
    storedtext::kOvertimePriceKey, storedtext::kStatusKey,     storedtext::kStartTimeKey};

// The six values the reader reads for each item the rows took.
QList<QByteArray> valuesOfTakenItems(const QByteArray &content, const QList<ItemRow> &items)
{
    const SettingsSnapshot settings = settingsSnapshotFromContent(content);
    QList<QByteArray> values;
    for (const ItemRow &item : items) {
        const QByteArray name = unicodeToGbk(item.name);
        for (const char *key : kKeys)
            values.append(settings.values.value(name, key));
    }
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), qsizetype(size));
    SettingsRows rows;
    if (!settingsToRows(content, rows))
        return 0;
    const QByteArray rendered = renderSettings(rows.items, rows.uses);
    SettingsRows again;
    require(settingsToRows(rendered, again).ok());
    require(again.items == rows.items);
    require(again.uses == rows.uses);
    require(again.repeatedNames.isEmpty());
    require(renderSettings(again.items, again.uses) == rendered);
    require(valuesOfTakenItems(rendered, rows.items) == valuesOfTakenItems(content, rows.items));
    return 0;
}
