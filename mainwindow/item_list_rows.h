#pragma once

#include "foundation/item_store.h"
#include "mainwindow/item_list_model.h"

#include <QByteArray>
#include <QList>

// What a full reload of the item list shows, from the items of the settings
// file: per item its row (see MainWindow::reloadItemList) and its status as
// stored, read without default, which decides the status cell's colours.
struct ItemListRows {
    QList<ItemListModel::RowTexts> rows;
    QList<QByteArray> storedStatuses;
};

ItemListRows itemListRowsFrom(const SettingsSnapshot &snapshot);
