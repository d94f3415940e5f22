#pragma once
// The value nodes of one track list, allocated in large chunks instead of one at a time: a data file of
// 100 MB holds about 1.6 million values, and allocating (and later freeing) each node on its own cost most
// of the reading. The arena belongs to the list (the root track carries it, TTrack::ValueArena) and is
// released with it by FreeTrackList; the nodes stay ordinary TTrackValue records chained through
// NextValue, so whoever walks a list sees no difference.
//
// Nodes are never freed one by one: they hold only numbers and pointers (no destructor to run), and the
// track owns its chain, which only the reader builds and only FreeTrackList releases. Chunks grow from
// 64 KiB to 8 MiB; the large ones are aligned to 2 MiB and the kernel is asked to back them with
// transparent huge pages, which saves most of the page faults of touching 200 MB.

#include "ZEMT_GlobalDefinitions.h"

#include <cstddef>
#include <vector>

class TTrackValueArena {
public:
    TTrackValueArena() = default;
    ~TTrackValueArena();
    TTrackValueArena(const TTrackValueArena&) = delete;
    TTrackValueArena& operator=(const TTrackValueArena&) = delete;

    // A new node with every field at its default (NextValue nil).
    PTrackValue allocate();
    // Whether Value is one of this arena's nodes (a node allocated elsewhere is not).
    bool contains(const TTrackValue* Value) const;

    size_t nodeCount() const { return m_count; }
    // Bytes taken from the system for the chunks.
    size_t reservedBytes() const { return m_reserved; }

    static constexpr size_t FirstChunkBytes = size_t(64) << 10;
    static constexpr size_t LargestChunkBytes = size_t(8) << 20;

private:
    struct Chunk {
        std::byte* begin;
        size_t bytes;
        bool mapped; // from mmap (large chunks), else from operator new
    };
    void addChunk();

    std::vector<Chunk> m_chunks;           // in allocation order
    std::vector<Chunk> m_byAddress;        // the same, in address order, for contains()
    std::byte* m_next = nullptr; // next free node of the last chunk
    std::byte* m_end = nullptr;
    size_t m_count = 0;
    size_t m_reserved = 0;
};
