#include "foundation/files.h"
#include "foundation/ini.h"
#include "foundation/item_store.h"
#include "foundation/stable_read.h"
#include "foundation/stored_texts.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <QHash>

#include <algorithm>
#include <array>
#include <ctime>
#include <vector>

#include <utime.h>

namespace {

const std::array<const char *, 6> kKeys = {
    storedtext::kInitialPeriodKey, storedtext::kInitialFeeKey, storedtext::kMinimumUnitKey,
    storedtext::kOvertimePriceKey, storedtext::kStatusKey,     storedtext::kStartTimeKey,
};

QByteArray itemName(int i)
{
    return "R" + QByteArray::number(i);
}

// A settings file of n items as the item editor writes them.
QByteArray settingsContent(int items)
{
    QByteArray content;
    for (int i = 0; i < items; ++i) {
        content += '[' + itemName(i) + "]\r\n";
        const std::array<QByteArray, 6> values = {"240", "70", "30", "20", storedtext::kInUse,
                                                  "2025/07/04 14:03:09"};
        for (size_t k = 0; k < kKeys.size(); ++k)
            content += kKeys[k] + QByteArray("=") + values[k] + "\r\n";
    }
    return content;
}

// The settings file in a folder of the benchmark's own.
class SettingsOnDisk {
public:
    explicit SettingsOnDisk(int items) : m_path(QFile::encodeName(m_dir.path()) + "/ROOMSETTING.ini")
    {
        if (!writeWholeFile(m_path, {settingsContent(items)}))
            qFatal("cannot write the settings file");
    }
    const QByteArray &path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
};

// What a list reload costs: read the file once, list the items, look up all
// six keys of every item.
void BM_ReloadFromSnapshot(benchmark::State &state)
{
    const int items = int(state.range(0));
    const SettingsOnDisk settings(items);
    for (auto _ : state) {
        const SettingsSnapshot snapshot = readSettingsSnapshot(settings.path());
        for (const QByteArray &name : snapshot.itemNames) {
            for (const char *key : kKeys)
                benchmark::DoNotOptimize(snapshot.values.value(name, key));
        }
    }
    state.SetItemsProcessed(state.iterations() * items * qsizetype(kKeys.size()));
}
BENCHMARK(BM_ReloadFromSnapshot)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same look-ups as separate reads of the file, one per value. Grows with
// the square of the number of items, so 10,000 items (60,000 reads of a
// 1.2 MB file) is left out.
void BM_ReloadBySeparateReads(benchmark::State &state)
{
    const int items = int(state.range(0));
    const SettingsOnDisk settings(items);
    for (auto _ : state) {
        const QList<QByteArray> names = listSectionNames(settings.path());
        for (const QByteArray &name : names) {
            for (const char *key : kKeys)
                benchmark::DoNotOptimize(readIniValue(settings.path(), name, key));
        }
    }
    state.SetItemsProcessed(state.iterations() * items * qsizetype(kKeys.size()));
}
BENCHMARK(BM_ReloadBySeparateReads)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// One value of the last item read afresh: the cost of a single command's read.
void BM_SingleRead(benchmark::State &state)
{
    const int items = int(state.range(0));
    const SettingsOnDisk settings(items);
    const QByteArray last = itemName(items - 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(readIniValue(settings.path(), last, storedtext::kStartTimeKey));
}
BENCHMARK(BM_SingleRead)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// One value written: read, change one line, atomic rewrite with the flush to
// disk.
void BM_SingleWrite(benchmark::State &state)
{
    const int items = int(state.range(0));
    const SettingsOnDisk settings(items);
    const QByteArray last = itemName(items - 1);
    int n = 0;
    for (auto _ : state) {
        const Result written =
                writeIniValue(settings.path(), last, storedtext::kStatusKey, QByteArray::number(n++ % 2));
        if (!written)
            state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_SingleWrite)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// One value changed in memory, without the disk: what a single write costs
// besides the read and the atomic rewrite.
void BM_WriteInMemory(benchmark::State &state)
{
    const int items = int(state.range(0));
    const QByteArray content = settingsContent(items);
    const QByteArray last = itemName(items - 1);
    int n = 0;
    for (auto _ : state) {
        QByteArray changed = content;
        if (!applyIniWrites(changed, {{last, storedtext::kStatusKey, QByteArray::number(n++ % 2)}}))
            state.SkipWithError("write refused");
        benchmark::DoNotOptimize(changed);
    }
}
BENCHMARK(BM_WriteInMemory)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// ---- Reload against its floor ---------------------------------------------

// The floor of a reload: the same file read and parsed into plain hashes
// (exact names, no folding, no INI rules), then the same look-ups.
struct PlainSettings {
    QList<QByteArray> names;
    QHash<QByteArray, QHash<QByteArray, QByteArray>> values;
};

PlainSettings parsePlainly(const QByteArray &content)
{
    PlainSettings settings;
    QHash<QByteArray, QByteArray> *current = nullptr;
    qsizetype start = 0;
    while (start < content.size()) {
        qsizetype end = content.indexOf('\n', start);
        if (end < 0)
            end = content.size();
        QByteArrayView line(content.constData() + start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype close = line.indexOf(']');
        if (line.startsWith('[') && close > 0) {
            const QByteArray name = line.sliced(1, close - 1).toByteArray();
            settings.names.append(name);
            current = &settings.values[name];
        } else if (const qsizetype equals = line.indexOf('='); current && equals > 0) {
            current->insert(line.first(equals).toByteArray(), line.sliced(equals + 1).toByteArray());
        }
        start = end + 1;
    }
    return settings;
}

void reloadPlainly(const QByteArray &path)
{
    const PlainSettings settings = parsePlainly(readWholeFile(path));
    for (const QByteArray &name : settings.names) {
        const auto section = settings.values.constFind(name);
        for (const char *key : kKeys)
            benchmark::DoNotOptimize(section->value(QByteArray(key)));
    }
}

void reloadFromSnapshot(const QByteArray &path)
{
    const SettingsSnapshot snapshot = readSettingsSnapshot(path);
    for (const QByteArray &name : snapshot.itemNames) {
        for (const char *key : kKeys)
            benchmark::DoNotOptimize(snapshot.values.value(name, key));
    }
}

double threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The processor time of this thread, which other processes on a busy
// machine do not stretch as they stretch the wall clock.
template<typename Work>
double millisecondsOf(Work &&work)
{
    const double start = threadMilliseconds();
    work();
    return threadMilliseconds() - start;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The same with the keys prepared once, as a refresh pass can hold them.
void reloadWithPreparedKeys(const QByteArray &path)
{
    static const std::array<IniName, 6> keys = {IniName(kKeys[0]), IniName(kKeys[1]), IniName(kKeys[2]),
                                                IniName(kKeys[3]), IniName(kKeys[4]), IniName(kKeys[5])};
    const SettingsSnapshot snapshot = readSettingsSnapshot(path);
    for (const QByteArray &name : snapshot.itemNames) {
        const IniName section(name);
        for (const IniName &key : keys)
            benchmark::DoNotOptimize(snapshot.values.value(section, key));
    }
}

// Ours and the floor in turns within the same run, so that a noisy machine
// slows both alike; the ratio of the medians is the figure to watch.
void BM_ReloadAgainstHashFloor(benchmark::State &state)
{
    const int items = int(state.range(0));
    const SettingsOnDisk settings(items);
    std::vector<double> ours;
    std::vector<double> prepared;
    std::vector<double> floor;
    for (auto _ : state) {
        floor.push_back(millisecondsOf([&] { reloadPlainly(settings.path()); }));
        ours.push_back(millisecondsOf([&] { reloadFromSnapshot(settings.path()); }));
        prepared.push_back(millisecondsOf([&] { reloadWithPreparedKeys(settings.path()); }));
    }
    state.counters["floor_ms"] = median(floor);
    state.counters["ours_ms"] = median(ours);
    state.counters["ratio"] = median(ours) / median(floor);
    state.counters["prepared_ms"] = median(prepared);
    state.counters["prepared_ratio"] = median(prepared) / median(floor);
}
BENCHMARK(BM_ReloadAgainstHashFloor)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A stable read of a settings file that another program has just rewritten
// (a plain write, so no note of our own), against one plain read of it, in
// wall-clock time since the stable read may wait. Arg 1: the file's time
// stamp is 10 minutes ahead of the clock.
void BM_StableReadAgainstPlainRead(benchmark::State &state)
{
    const int items = int(state.range(0));
    const bool ahead = state.range(1) != 0;
    const SettingsOnDisk settings(items);
    const QByteArray content = settingsContent(items);
    std::vector<double> ours;
    std::vector<double> floor;
    for (auto _ : state) {
        state.PauseTiming();
        QFile file(QString::fromLocal8Bit(settings.path()));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
            qFatal("cannot write the settings file");
        file.close();
        if (ahead) {
            const time_t when = ::time(nullptr) + 600;
            const utimbuf times{when, when};
            ::utime(settings.path().constData(), &times);
        }
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(readWholeFile(settings.path()));
        floor.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        const StableRead read = readStableFile(settings.path());
        ours.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (read.outcome != StableRead::Outcome::Read)
            state.SkipWithError("the stable read did not settle");
    }
    state.counters["floor_ms"] = median(floor);
    state.counters["ours_ms"] = median(ours);
    state.counters["ratio"] = median(ours) / median(floor);
}
BENCHMARK(BM_StableReadAgainstPlainRead)
        ->Args({1000, 0})
        ->Args({1000, 1})
        ->Args({10000, 1})
        ->Iterations(20)
        ->Unit(benchmark::kMillisecond);

} // namespace
