// Large buffers: backed by transparent huge pages, and given back to the system when freed. On this
// kind of machine a first touch of a 4 KiB page costs far more than the parsing that fills it; a 2
// MiB page is faulted in once. The advice only helps on memory not touched yet, so it is given
// right after reserving and before filling.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vendrel {

// Asks for huge pages on the whole 2 MiB pages inside [data, data + bytes); does nothing
// for small ranges, when switched off, or where the system has no such advice.
void AdviseHugePages(const void *data, size_t bytes);

// Hands the allocator's free memory back to the system. The allocator keeps freed blocks
// below its (self-raising) mapping threshold for reuse; after a big plan is replaced by a
// small one that would keep tens of megabytes for nothing.
void ReturnFreedMemory();

// Blocks at least this large are worth giving back at once when freed.
inline constexpr size_t kReturnFreedBytes = size_t{1} << 20;

// On by default; benchmarks switch it off to measure what it brings.
void SetHugePageAdvice(bool on);

// Reserves room for n elements and advises the new buffer before anything touches it.
template <class T> void ReserveAdvised(std::vector<T> &v, size_t n) {
    v.reserve(n);
    AdviseHugePages(v.data(), v.capacity() * sizeof(T));
}

inline void ReserveAdvised(std::u16string &s, size_t n) {
    s.reserve(n);
    AdviseHugePages(s.data(), s.capacity() * sizeof(char16_t));
}

// Gives back spare capacity: a vector sized by an upper bound keeps no unused tail.
template <class T> void ShrinkToSize(std::vector<T> &v) {
    if (v.capacity() != v.size())
        v.shrink_to_fit();
}

} // namespace vendrel
