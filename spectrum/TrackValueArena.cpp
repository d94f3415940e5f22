#include "TrackValueArena.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <new>
#include <sys/mman.h>
#include <type_traits>

static_assert(std::is_trivially_destructible_v<TTrackValue>,
              "track values are released with their arena, without running destructors");

namespace {

constexpr size_t HugePageBytes = size_t(2) << 20;

// Bytes aligned to 2 MiB, mapped privately; the kernel is asked for huge pages. Nil when no memory is left.
std::byte* mapAligned(size_t bytes)
{
    const size_t span = bytes + HugePageBytes;
    void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    auto* start = static_cast<std::byte*>(raw);
    const auto address = reinterpret_cast<uintptr_t>(start);
    const size_t head = (HugePageBytes - address % HugePageBytes) % HugePageBytes;
    if (head > 0)
        ::munmap(start, head);
    const size_t tail = span - head - bytes;
    if (tail > 0)
        ::munmap(start + head + bytes, tail);
    // Only advice: without huge pages the chunk works the same, with more page faults.
    ::madvise(start + head, bytes, MADV_HUGEPAGE);
    return start + head;
}

} // namespace

TTrackValueArena::~TTrackValueArena()
{
    for (const Chunk& c : m_chunks) {
        if (c.mapped)
            ::munmap(c.begin, c.bytes);
        else
            ::operator delete(c.begin, std::align_val_t(alignof(TTrackValue)));
    }
}

void TTrackValueArena::addChunk()
{
    const size_t bytes = m_chunks.empty() ? FirstChunkBytes
                                          : std::min(m_chunks.back().bytes * 2, LargestChunkBytes);
    // Room for the bookkeeping first, so that a chunk never gets lost between allocation and record.
    m_chunks.reserve(m_chunks.size() + 1);
    m_byAddress.reserve(m_byAddress.size() + 1);
    Chunk c{nullptr, bytes, bytes >= HugePageBytes};
    if (c.mapped) {
        c.begin = mapAligned(bytes);
        if (!c.begin)
            throw std::bad_alloc();
    } else {
        c.begin = static_cast<std::byte*>(::operator new(bytes, std::align_val_t(alignof(TTrackValue))));
    }
    m_chunks.push_back(c);
    const auto byStart = [](const Chunk& a, const Chunk& b) { return std::less<>()(a.begin, b.begin); };
    m_byAddress.insert(std::upper_bound(m_byAddress.begin(), m_byAddress.end(), c, byStart), c);
    m_reserved += bytes;
    m_next = c.begin;
    m_end = c.begin + bytes / sizeof(TTrackValue) * sizeof(TTrackValue);
}

PTrackValue TTrackValueArena::allocate()
{
    if (m_next == m_end)
        addChunk();
    auto* node = new (m_next) TTrackValue{};
    m_next += sizeof(TTrackValue);
    ++m_count;
    return node;
}

bool TTrackValueArena::contains(const TTrackValue* Value) const
{
    const auto* p = reinterpret_cast<const std::byte*>(Value);
    // The chunk that starts last at or before p is the only one that can hold it.
    const auto after = std::upper_bound(m_byAddress.begin(), m_byAddress.end(), p,
                                        [](const std::byte* q, const Chunk& c) { return std::less<>()(q, c.begin); });
    if (after == m_byAddress.begin())
        return false;
    const Chunk& c = *(after - 1);
    return std::less<>()(p, c.begin + c.bytes);
}
