// Built symbols shared by the barcodes of one kind, settings and data. An encoder's answer
// depends on its request alone, so a layout of a thousand copies of one symbol, and every
// rebuild when a record is applied, encodes it once. Requests are the encoders' inputs
// written out byte for byte; answers are kept up to a bound in bytes, the least recently used
// going first, and handed out as shared, unchanging values.
#pragma once

#include <QByteArray>
#include <QHash>

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <type_traits>

template <class Answer>
class BcdSymbolCache {
public:
    explicit BcdSymbolCache(qsizetype capacity) : m_capacity(capacity) {}
    BcdSymbolCache(const BcdSymbolCache&) = delete;
    BcdSymbolCache& operator=(const BcdSymbolCache&) = delete;

    // The answer kept for the request, or null.
    std::shared_ptr<const Answer> Find(const QByteArray& request)
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_index.constFind(request);
        if (found == m_index.cend())
            return nullptr;
        m_entries.splice(m_entries.begin(), m_entries, found.value());
        return found.value()->answer;
    }

    // Keeps the answer of the request, which takes `bytes` of memory; an answer larger than a
    // quarter of the bound is not kept.
    void Keep(const QByteArray& request, std::shared_ptr<const Answer> answer, qsizetype bytes)
    {
        const qsizetype size = request.size() + bytes + kEntryOverhead;
        if (size > m_capacity / 4)
            return;
        const std::lock_guard lock(m_mutex);
        if (m_index.contains(request))
            return;
        m_entries.push_front(Entry{request, std::move(answer), size});
        m_index.insert(request, m_entries.begin());
        m_bytes += size;
        while (m_bytes > m_capacity && !m_entries.empty()) {
            m_bytes -= m_entries.back().bytes;
            m_index.remove(m_entries.back().request);
            m_entries.pop_back();
        }
    }

    // Appends a value of a request's field as its bytes.
    template <class T>
    static void Append(QByteArray& request, T value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        request.append(reinterpret_cast<const char*>(&value), qsizetype(sizeof value));
    }
    // Appends bytes with their length first, so that no two requests run together.
    static void Append(QByteArray& request, QByteArrayView bytes)
    {
        Append(request, int64_t(bytes.size()));
        request.append(bytes);
    }

private:
    // What the list and the index spend on one entry, roughly.
    static constexpr qsizetype kEntryOverhead = 128;

    struct Entry {
        QByteArray request;
        std::shared_ptr<const Answer> answer;
        qsizetype bytes = 0;
    };
    std::mutex m_mutex;
    std::list<Entry> m_entries;  // most recently used first
    QHash<QByteArray, typename std::list<Entry>::iterator> m_index;
    qsizetype m_capacity;
    qsizetype m_bytes = 0;
};
