#include "history/history_file.h"

#include "bench/memory_peak.h"
#include "foundation/codepage.h"
#include "foundation/files.h"
#include "history/history_records.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace {

// The example record of a checkout, with a different item name per line.
QByteArray monthContent(int records)
{
    const QByteArray rest =
            "@2025/07/04 14:03:09@2025/07/04 19:25:40@5 \xca\xb1 22 \xb7\xd6 31 \xc3\xeb"
            "@4 \xd0\xa1\xca\xb1 0 \xb7\xd6@1 \xca\xb1 22 \xb7\xd6@30 \xb7\xd6\xd6\xd3"
            "@20 \xd4\xaa / \xd0\xa1\xca\xb1@70 \xd4\xaa@30 \xd4\xaa@\xa3\xa4" "100 \xd4\xaa\r\n";
    QByteArray content;
    content.reserve(qsizetype(records) * (rest.size() + 12));
    for (int i = 0; i < records; ++i)
        content += "\xb0\xfc\xbc\xe4" + QByteArray::number(i % 200) + rest;  // 包间n
    return content;
}

// A month file of state.range(0) records in a folder of its own.
class MonthFile {
public:
    // Writes the file; skips the benchmark when it cannot.
    explicit MonthFile(benchmark::State &state) : m_content(monthContent(int(state.range(0))))
    {
        const QString path = m_dir.filePath(QStringLiteral("202507.WD.txt"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly) && file.write(m_content) == m_content.size())
            m_path = unicodeToGbk(path);
        else
            state.SkipWithError("cannot write the month file");
    }

    bool written() const { return !m_path.isEmpty(); }
    const QByteArray &content() const { return m_content; }
    const QByteArray &path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QByteArray m_content;
    QByteArray m_path;
};

// The plain reading, kept as the reference of the fast one.
void BM_ReadHistoryFile(benchmark::State &state)
{
    const MonthFile month(state);
    if (!month.written())
        return;
    const QByteArray &content = month.content();
    const QByteArray &gbkPath = month.path();
    for (auto _ : state) {
        const QList<QList<QByteArray>> records = readHistoryFile(gbkPath);
        if (records.size() != state.range(0))
            state.SkipWithError("wrong record count");
        benchmark::DoNotOptimize(records);
    }
    state.SetBytesProcessed(state.iterations() * content.size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadHistoryFile)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Reads a month of state.range(0) records with read (which holds the records
// it read while it runs, and gives their count) against the floor measured in
// the same run: decoding the same bytes, already in memory, from GBK to
// Unicode in process. Reports both times, their ratio, and the peak memory of
// one reading as a multiple of the file size.
template <typename Read>
void readAgainstGbkDecode(benchmark::State &state, Read read)
{
    const MonthFile month(state);
    if (!month.written())
        return;
    const QByteArray &content = month.content();
    const QByteArray &gbkPath = month.path();
    qint64 oursNs = 0;
    qint64 floorNs = 0;
    qint64 peakGrowth = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        if (read(gbkPath, [&] { oursNs += timer.nsecsElapsed(); }) != state.range(0))
            state.SkipWithError("wrong record count");
        state.PauseTiming();
        timer.start();
        const QString decoded = gbkToUnicode(content);
        benchmark::DoNotOptimize(decoded.constData());
        floorNs += timer.nsecsElapsed();
        state.ResumeTiming();
    }
    {
        const MemoryPeak peak;
        read(gbkPath, [&] { peakGrowth = peak.growth(); });
    }
    const double iterations = double(state.iterations());
    state.counters["file_MB"] = double(content.size()) / 1e6;
    state.counters["ours_ms"] = double(oursNs) / 1e6 / iterations;
    state.counters["gbk_decode_ms"] = double(floorNs) / 1e6 / iterations;
    state.counters["time_ratio"] = double(oursNs) / double(floorNs);
    state.counters["peak_per_file_size"] = double(peakGrowth) / double(content.size());
}

// As the history window reads a month.
void BM_ReadHistoryRecordsAgainstGbkDecode(benchmark::State &state)
{
    readAgainstGbkDecode(state, [](const QByteArray &path, const auto &done) {
        HistoryRecords records;
        if (!readHistoryRecords(path, records))
            return qsizetype(-1);
        done();
        return records.count();
    });
}
BENCHMARK(BM_ReadHistoryRecordsAgainstGbkDecode)->Arg(10'000)->Arg(30'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The plain reading, a list of fields per record, as the window read a month
// before the fast reader.
void BM_ReadHistoryFileAgainstGbkDecode(benchmark::State &state)
{
    readAgainstGbkDecode(state, [](const QByteArray &path, const auto &done) {
        const QList<QList<QByteArray>> records = readHistoryFile(path);
        done();
        return records.size();
    });
}
BENCHMARK(BM_ReadHistoryFileAgainstGbkDecode)->Arg(10'000)->Arg(30'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_AppendHistoryLine(benchmark::State &state)
{
    QTemporaryDir dir;
    const QByteArray path = unicodeToGbk(dir.filePath(QStringLiteral("202507.WD.txt")));
    const QByteArray line = monthContent(1).chopped(2);
    for (auto _ : state) {
        if (!appendHistoryLineTo(path, line).ok())
            state.SkipWithError("append failed");
    }
}
BENCHMARK(BM_AppendHistoryLine)->Unit(benchmark::kMicrosecond);

} // namespace
