/*
 * Provides the StoreMaker for the files store. Items go straight into a TestStorage folder's
 * settings file, and records go in as lines appended to History/<month>.txt there. Every openDesk
 * opens another FilesStore over the same settings and history paths.
 */
#include "tests/support/store_maker.h"

#include "foundation/files.h"
#include "store/files_store.h"
#include "tests/support/test_support.h"

#include <stdexcept>

namespace {

class FilesStoreMaker : public StoreMaker {
public:
    void seedItems(const QByteArray &settingsContent) override
    {
        m_storage.writeSettings(settingsContent);
    }

    void seedRecord(const QByteArray &month, const HistoryRecord &record) override
    {
        const QByteArray path = m_storage.folder() + "History" + kPathSeparator + month + ".txt";
        if (!appendHistoryLineTo(path, record.toLine()))
            throw std::runtime_error("cannot write a month file");
    }

    std::unique_ptr<Store> openDesk() override
    {
        return std::make_unique<FilesStore>(m_storage.settingsPath(), m_storage.historyPath());
    }

private:
    TestStorage m_storage;
};

} // namespace

std::unique_ptr<StoreMaker> makeFilesStoreMaker()
{
    return std::make_unique<FilesStoreMaker>();
}
