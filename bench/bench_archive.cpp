/*
 * Times saving and loading 10,000 small objects through CArchive, all in memory. MakeShapes builds
 * the objects and WriteShapes turns them into bytes, a count followed by the objects. The write
 * benchmark times WriteShapes itself; the read benchmark calls it once beforehand and times only
 * the way back.
 */
#include "platform/Archive.h"

#include <benchmark/benchmark.h>

#include <QBuffer>

#include <memory>
#include <vector>

// A small object of the size of a simple layout record: a rectangle, a few words, a name.
class CBenchShape : public CObject {
    DECLARE_SERIAL(CBenchShape)
public:
    // Both branches must name the same fields in the same order, because the values are read back
    // by position.
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar << left << top << right << bottom << id << angle << colour << name;
        } else {
            ar >> left >> top >> right >> bottom >> id >> angle >> colour >> name;
        }
    }
    LONG left = 0, top = 0, right = 0, bottom = 0;
    WORD id = 0, angle = 0;
    DWORD colour = 0;
    QString name;
};

IMPLEMENT_SERIAL(CBenchShape, CObject, 1)

namespace {

constexpr int ObjectCount = 10000;

// Values follow from the index, so every run archives the same data: i = 3 gives the rectangle 3,
// 6, 103, 56, colour 93 and "Object 3", with angle left at 0.
std::vector<std::unique_ptr<CBenchShape>> MakeShapes()
{
    std::vector<std::unique_ptr<CBenchShape>> shapes;
    for (int i = 0; i < ObjectCount; ++i) {
        auto s = std::make_unique<CBenchShape>();
        s->left = i;
        s->top = 2 * i;
        s->right = i + 100;
        s->bottom = 2 * i + 50;
        s->id = WORD(i);
        s->colour = DWORD(i * 31);
        s->name = QStringLiteral("Object %1").arg(i);
        shapes.push_back(std::move(s));
    }
    return shapes;
}

QByteArray WriteShapes(const std::vector<std::unique_ptr<CBenchShape>>& shapes)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    // The count goes first because the reader takes it to know how many objects to ask for.
    ar.WriteCount(DWORD(shapes.size()));
    for (const auto& s : shapes)
        ar.WriteObject(s.get());
    // Closed before the bytes are taken, so that the result is a finished archive.
    ar.Close();
    return buffer.data();
}

void BM_ArchiveWrite10000Objects(benchmark::State& state)
{
    const auto shapes = MakeShapes();
    size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray data = WriteShapes(shapes);
        // Each pass writes the same shapes, so the last size stands for all of them in the totals
        // below.
        bytes = size_t(data.size());
        benchmark::DoNotOptimize(data.constData());
    }
    state.SetItemsProcessed(state.iterations() * ObjectCount);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.counters["archive_bytes"] = double(bytes);
}
BENCHMARK(BM_ArchiveWrite10000Objects)->Unit(benchmark::kMillisecond);

void BM_ArchiveRead10000Objects(benchmark::State& state)
{
    const QByteArray data = WriteShapes(MakeShapes());
    for (auto _ : state) {
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        CArchive ar(&buffer, CArchive::load);
        // Declared inside the loop, so freeing the loaded objects is part of the measured time.
        std::vector<std::unique_ptr<CObject>> read;
        const DWORD n = ar.ReadCount();
        read.reserve(n);
        for (DWORD i = 0; i < n; ++i)
            read.emplace_back(ar.ReadObject(RUNTIME_CLASS(CBenchShape)));
        benchmark::DoNotOptimize(read.data());
    }
    state.SetItemsProcessed(state.iterations() * ObjectCount);
    state.SetBytesProcessed(int64_t(state.iterations()) * data.size());
}
BENCHMARK(BM_ArchiveRead10000Objects)->Unit(benchmark::kMillisecond);

}  // namespace
