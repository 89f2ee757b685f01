// Growing storage for the argument vector's texts; see argument_memory.h.
#include "platform/dos/argument_memory.h"

#include "platform/dos/bytes.h"
#include "platform/dos/machine.h"
#include "platform/dos/process_end.h"
#include "platform/return_codes.h"

namespace dos {

// Grows a pool of bytes and a table of entries that locate texts in it by offset, then sorts and
// thins the table without moving the texts. Sizes that leave 32 bits and failed allocations both
// end in a call that never returns, so callers have no failure to check. drop_repeats_from
// compares neighbours only, so sort_from has to come first.
void out_of_argument_memory()
{
    end_with_message(platform::no_argument_memory_line, platform::return_code_failed);
}

namespace {

void* take_block(std::uint32_t size)
{
    void* block = allocate_memory(size);
    if (block == nullptr) out_of_argument_memory();
    return block;
}

// Doubles a capacity until it holds needed; running past 32 bits is running out.
std::uint32_t grown_capacity(std::uint32_t capacity, std::uint32_t needed, std::uint32_t smallest)
{
    // 64 bits let the doubling pass 32 bits instead of wrapping to 0 and looping forever. With
    // capacity 64 and needed 200 it goes 64, 128, 256.
    std::uint64_t grown = capacity < smallest ? smallest : capacity;
    while (grown < needed) grown *= 2;
    if (grown > 0xFFFFFFFFu) out_of_argument_memory();
    return static_cast<std::uint32_t>(grown);
}

int compare(const TextList& list, std::uint32_t a, std::uint32_t b)
{
    // Unsigned, so bytes from 0x80 up sort after ASCII even where char is signed.
    const auto* x = reinterpret_cast<const unsigned char*>(list.bytes(a));
    const auto* y = reinterpret_cast<const unsigned char*>(list.bytes(b));
    std::uint32_t length_x = list.length(a);
    std::uint32_t length_y = list.length(b);
    std::uint32_t common = length_x < length_y ? length_x : length_y;
    for (std::uint32_t i = 0; i < common; ++i) {
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    }
    return length_x == length_y ? 0 : (length_x < length_y ? -1 : 1);
}

// Heap sort: no extra memory, no deep recursion, n log n for long listings.
void sift_down(TextList& list, TextList::Entry* items, std::uint32_t base, std::uint32_t root, std::uint32_t size)
{
    for (;;) {
        std::uint32_t child = 2 * root + 1;
        if (child >= size) return;
        // Takes the larger child, so a swap keeps the parent at least as large as both.
        if (child + 1 < size && compare(list, base + child, base + child + 1) < 0) ++child;
        if (compare(list, base + root, base + child) >= 0) return;
        TextList::Entry swap = items[root];
        items[root] = items[child];
        items[child] = swap;
        root = child;
    }
}

}  // namespace

char* Bytes::extend(std::uint32_t count)
{
    // Subtracting avoids the wrap that length + count could suffer; past this line the sum fits.
    if (count > 0xFFFFFFFFu - length) out_of_argument_memory();
    if (length + count > capacity) {
        std::uint32_t grown = grown_capacity(capacity, length + count, 64);
        auto* block = static_cast<char*>(take_block(grown));
        copy_bytes(block, data, length);
        if (data != nullptr) free_memory(data);
        data = block;
        capacity = grown;
    }
    // Taken after any growth, which moves the data; a later growth makes this pointer stale.
    char* end = data + length;
    length += count;
    return end;
}

void Bytes::append(const char* bytes, std::uint32_t count)
{
    if (count == 0) return;
    copy_bytes(extend(count), bytes, count);
}

void Bytes::release()
{
    if (data != nullptr) free_memory(data);
    *this = Bytes{};
}

void TextList::add(const char* bytes, std::uint32_t length, bool quoted)
{
    if (count == capacity) {
        std::uint32_t grown = grown_capacity(capacity, count + 1, 16);
        // Bounds the size in bytes, so the multiplication below cannot wrap.
        if (grown > 0xFFFFFFFFu / sizeof(Entry)) out_of_argument_memory();
        auto* block = static_cast<Entry*>(take_block(grown * static_cast<std::uint32_t>(sizeof(Entry))));
        copy_bytes(block, entries, count * sizeof(Entry));
        if (entries != nullptr) free_memory(entries);
        entries = block;
        capacity = grown;
    }
    // The pool's length before the append is where this text will start. An offset stays right
    // when the pool moves.
    entries[count] = Entry{pool.length, length, quoted};
    pool.append(bytes, length);
    ++count;
}

void TextList::sort_from(std::uint32_t first)
{
    if (first >= count) return;
    std::uint32_t size = count - first;
    Entry* items = entries + first;
    // Entries from size / 2 on have no children, so heap building starts just below: at root 1 for
    // size 5.
    for (std::uint32_t root = size / 2; root-- > 0;) sift_down(*this, items, first, root, size);
    // Each pass moves the largest remaining entry to end, then repairs the heap over the entries
    // before it.
    for (std::uint32_t end = size; end-- > 1;) {
        Entry swap = items[0];
        items[0] = items[end];
        items[end] = swap;
        sift_down(*this, items, first, 0, end);
    }
}

void TextList::drop_repeats_from(std::uint32_t first)
{
    if (first >= count) return;
    std::uint32_t kept = first + 1;
    for (std::uint32_t i = first + 1; i < count; ++i) {
        // Compares with the last entry kept: A, A, B keeps the first A, then B. Dropped texts stay
        // in the pool.
        if (compare(*this, kept - 1, i) != 0) entries[kept++] = entries[i];
    }
    count = kept;
}

void TextList::release()
{
    pool.release();
    if (entries != nullptr) free_memory(entries);
    *this = TextList{};
}

}  // namespace dos
