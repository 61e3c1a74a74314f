#pragma once

#include "foundation/item_store.h"
#include "foundation/result.h"
#include "foundation/settings_reader.h"
#include "mainwindow/item_list_model.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>

#include <future>

class Store;

// What a full reload of the item list shows, from the items of the settings
// file: per item its row (see MainWindow::reloadItemList) and its status as
// stored, read without default, which decides the status cell's colours.
struct ItemListRows {
    QList<ItemListModel::RowTexts> rows;
    QList<QByteArray> storedStatuses;
};

ItemListRows itemListRowsFrom(const SettingsSnapshot &snapshot);

// Writes the duration and fee that a refresh pass over `rows` gave its
// running rows into them; the other rows keep theirs. A result of another
// number of rows writes nothing.
void writeRunningFigures(QList<ItemListModel::RowTexts> &rows, const RefreshPassResult &figures);

// Builds the rows for the content of the settings file again and again, as
// itemListRowsFrom does, but makes only the rows of sections whose bytes
// differ from those of the last build: after a command has changed one item
// of many, the others keep their rows. The result is always exactly that of
// itemListRowsFrom(settingsSnapshotFromContent(content)). The rows kept are
// taken from the list on screen, so that the builder holds no copy of them.
class ItemListRowBuilder {
public:
    // The rows for the content. `shown` is the list on screen: the rows the
    // last call gave, in their order, changed since in their duration and fee
    // cells by the refresh, and in other cells only where a command wrote
    // them in place: those rows, `writtenInPlace`, are made anew. A list of
    // another length makes a full build.
    ItemListRows rowsFor(const QByteArray &content, const QList<ItemListModel::RowTexts> &shown,
                         const QList<int> &writtenInPlace);

private:
    // The last build's sections by name, made by the first look-up that
    // needs it and kept for the one build.
    using SectionsByName = QHash<QByteArrayView, qsizetype>;
    // The row of a section of the last build, found by its bytes; -1 for none.
    qsizetype rowOfSameSection(QByteArrayView content, const SettingsSection &section, qsizetype &nextOld,
                               SectionsByName &byName) const;
    bool sameNamesAsLastBuild(const QList<SettingsSection> &sections) const;

    bool m_built = false;
    bool m_repeated = false;             // m_content repeats a section name
    QByteArray m_content;
    QList<SettingsSection> m_sections;   // of m_content
    QList<qsizetype> m_rowOfSection;     // per section of m_content, its row or -1
    QList<QByteArray> m_storedStatuses;  // per row of the last build
};

// A window's first read of the list: the store's items looked at
// (Store::lookAtItems) and the rows built for them.
struct FirstListRead {
    SettingsReader settings;
    ItemListRowBuilder builder;       // has built `rows`
    ItemListRows rows;                // for settings.content() when there is one
    Result read = Result::success();  // what settings.apply() gave
};

// Looks at the store's items and builds their rows on a thread of its own;
// on the thread that asks for the result when no thread can be had. The
// store must outlive the result's get().
std::future<FirstListRead> startFirstListRead(Store &store);
