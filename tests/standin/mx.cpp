// libmx of the stand-in host: arrays, call-scoped memory, and the call state.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_set>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define STANDIN_POISON(at, bytes) ASAN_POISON_MEMORY_REGION((at), (bytes))
#define STANDIN_UNPOISON(at, bytes) ASAN_UNPOISON_MEMORY_REGION((at), (bytes))
#else
#define STANDIN_POISON(at, bytes) ((void)(at), (void)(bytes))
#define STANDIN_UNPOISON(at, bytes) ((void)(at), (void)(bytes))
#endif

#include "callstate.h"
#include "standin.h"

struct mxArray_tag {
    mxClassID classId;
    std::vector<mwSize> dims;
    size_t elementSize;
    bool complex;
    bool sparse;
    void* data;  // numel elements (twice for complex), zero-filled; a cell's are mxArray*
    size_t count;          // the product of dims, when countFits
    bool countFits;        // false when the product does not fit in size_t
    // A string array: data holds its elements as 1-by-n char arrays, as a
    // cell's, but the interface shows none of them.
    bool strings;
};

namespace {

// What lies just before every call-scoped block and text the host hands out:
// what it is, and for a block its place in HostState::blocks (for a text, 1
// while live and 0 once freed). Its size keeps the block 16-byte aligned.
struct BlockHeader {
    uint64_t tag;
    uint64_t position;
};

constexpr uint64_t kBlockTag = 0x6B636F6C426E6953u;  // "SinBlock"
constexpr uint64_t kTextTag = 0x74786554646E6953u;   // "SindText"
// The bytes an array's record takes before its data.
constexpr size_t kArrayRecordBytes = (sizeof(mxArray) + 15) & ~size_t{15};
// Texts are cut from chunks of this many bytes (or one of their own, if larger).
constexpr size_t kTextChunkBytes = size_t{1} << 20;
// Chunks of that size kept from one call for the next, as a host's own
// allocator keeps its pages: a call of many texts then writes them into
// memory it already has, not into new pages. Kept chunks are poisoned, so
// a text read after its call is still caught.
constexpr size_t kSpareTextChunks = 64;
// Blocks of at least this many bytes are kept likewise once given back, up
// to kSpareBlockBytes in all, and handed out again, zero-filled, for a later
// block of the same size or up to half as large: a host's allocator keeps
// large blocks too, and a new page costs this host far more than zeroing one.
constexpr size_t kSpareBlockLeast = size_t{1} << 20;
constexpr size_t kSpareBlockBytes = size_t{512} << 20;

// What lies before the header of every call-scoped block: the bytes it can
// hold, so that a block given back can be handed out again.
struct BlockExtent {
    uint64_t room;
    uint64_t unused;
};

struct HostState {
    std::unordered_set<mxArray*> arrays;      // every live array
    std::unordered_set<mxArray*> callArrays;  // made by the current call
    std::vector<BlockHeader*> blocks;         // live call-scoped blocks, each knowing its place
    std::vector<std::pair<char*, size_t>> textChunks;  // the call's texts live in these
    std::vector<char*> spareTextChunks;       // kTextChunkBytes each, for the next call
    std::vector<BlockExtent*> spareBlocks;    // blocks given back, for a later one
    size_t spareBytes = 0;
    ~HostState() {
        for (char* chunk : spareTextChunks) {
            STANDIN_UNPOISON(chunk, kTextChunkBytes);
            std::free(chunk);
        }
        for (BlockExtent* extent : spareBlocks) {
            STANDIN_UNPOISON(extent, sizeof(BlockExtent) + sizeof(BlockHeader) + extent->room);
            std::free(extent);
        }
    }
    char* textCursor = nullptr;               // the free rest of the last chunk
    size_t textRoom = 0;
    size_t liveTexts = 0;                     // texts handed out and not freed
    size_t textsLeft = 0;                     // texts the last call did not give back
    std::jmp_buf* onError = nullptr;          // set while a call runs
    uint64_t counted = 0;
    uint64_t failAt = 0;
    std::string errorId;
    std::string errorMessage;
};

HostState& state() {
    static HostState hostState;
    return hostState;
}

bool inCall() {
    return state().onError != nullptr;
}

// Counts an allocation of the current call and fails it when it is the one
// chosen by failAllocation.
void countAllocation() {
    HostState& s = state();
    if (!inCall()) return;
    ++s.counted;
    if (s.failAt != 0 && s.counted == s.failAt) {
        s.failAt = 0;
        standin::detail::raise("standin:outOfMemory", "Out of memory.");
    }
}

// A kept block that holds `bytes` and at most twice as many, zero-filled and
// no longer kept; null when there is none.
BlockExtent* takeSpareBlock(size_t bytes) {
    HostState& s = state();
    size_t best = s.spareBlocks.size();
    for (size_t k = 0; k < s.spareBlocks.size(); ++k) {
        const size_t room = s.spareBlocks[k]->room;
        if (room >= bytes && room / 2 <= bytes &&
            (best == s.spareBlocks.size() || room < s.spareBlocks[best]->room))
            best = k;
    }
    if (best == s.spareBlocks.size()) return nullptr;
    BlockExtent* extent = s.spareBlocks[best];
    s.spareBlocks[best] = s.spareBlocks.back();
    s.spareBlocks.pop_back();
    s.spareBytes -= extent->room;
    // What lies past the bytes asked for stays poisoned, as past a new block.
    STANDIN_UNPOISON(extent + 1, sizeof(BlockHeader) + bytes);
    std::memset(extent + 1, 0, sizeof(BlockHeader) + bytes);
    return extent;
}

// Frees a block that is no longer live, or keeps it, poisoned, for a later one.
// Only the block is poisoned: its extent, the host's own record of its room,
// stays readable for the search of the kept blocks.
void giveBackBlock(BlockHeader* header) {
    HostState& s = state();
    BlockExtent* extent = reinterpret_cast<BlockExtent*>(header) - 1;
    const size_t room = extent->room;
    if (room >= kSpareBlockLeast && s.spareBytes + room <= kSpareBlockBytes) {
        // The extent stays readable, so that a later block can be matched
        // against its room; the header and the bytes are poisoned.
        STANDIN_POISON(extent + 1, sizeof(BlockHeader) + room);
        s.spareBlocks.push_back(extent);
        s.spareBytes += room;
        return;
    }
    std::free(extent);
}

// A zero-filled call-scoped block, tracked by its header's place in blocks
// so that taking and freeing it cost no lookup.
void* takeBlock(size_t bytes) {
    countAllocation();
    constexpr size_t kHeaders = sizeof(BlockExtent) + sizeof(BlockHeader);
    if (bytes > std::numeric_limits<size_t>::max() - kHeaders)
        standin::detail::raise("standin:outOfMemory", "Out of memory.");
    BlockExtent* extent = bytes >= kSpareBlockLeast ? takeSpareBlock(bytes) : nullptr;
    if (!extent) {
        extent = static_cast<BlockExtent*>(std::calloc(1, kHeaders + bytes));
        if (!extent) standin::detail::raise("standin:outOfMemory", "Out of memory.");
        extent->room = bytes;
    }
    auto* header = reinterpret_cast<BlockHeader*>(extent + 1);
    HostState& s = state();
    header->tag = kBlockTag;
    header->position = s.blocks.size();
    s.blocks.push_back(header);
    return header + 1;
}

// Room for a call-scoped text of `bytes` bytes (not zero-filled: the caller
// writes it whole), cut from the call's text chunks. Counted and failed on
// request like every other allocation, and released with the call.
char* takeText(size_t bytes) {
    countAllocation();
    HostState& s = state();
    if (bytes > std::numeric_limits<size_t>::max() - sizeof(BlockHeader) - 15)
        standin::detail::raise("standin:outOfMemory", "Out of memory.");
    const size_t need = (sizeof(BlockHeader) + bytes + 15) & ~size_t{15};
    if (need > s.textRoom) {
        const size_t chunkBytes = need > kTextChunkBytes ? need : kTextChunkBytes;
        char* chunk = nullptr;
        if (chunkBytes == kTextChunkBytes && !s.spareTextChunks.empty()) {
            chunk = s.spareTextChunks.back();
            s.spareTextChunks.pop_back();
        } else {
            chunk = static_cast<char*>(std::malloc(chunkBytes));
            if (!chunk) standin::detail::raise("standin:outOfMemory", "Out of memory.");
            STANDIN_POISON(chunk, chunkBytes);
        }
        s.textChunks.emplace_back(chunk, chunkBytes);
        s.textCursor = chunk;
        s.textRoom = chunkBytes;
    }
    auto* header = reinterpret_cast<BlockHeader*>(s.textCursor);
    STANDIN_UNPOISON(header, sizeof(BlockHeader) + bytes);
    s.textCursor += need;
    s.textRoom -= need;
    header->tag = kTextTag;
    header->position = 1;
    ++s.liveTexts;
    return reinterpret_cast<char*>(header + 1);
}

// Releases every call-scoped block and text.
void releaseBlocks() {
    HostState& s = state();
    for (BlockHeader* header : s.blocks) giveBackBlock(header);
    s.blocks.clear();
    for (const auto& chunk : s.textChunks) {
        if (chunk.second == kTextChunkBytes && s.spareTextChunks.size() < kSpareTextChunks) {
            STANDIN_POISON(chunk.first, chunk.second);
            s.spareTextChunks.push_back(chunk.first);
            continue;
        }
        STANDIN_UNPOISON(chunk.first, chunk.second);
        std::free(chunk.first);
    }
    s.textChunks.clear();
    s.textCursor = nullptr;
    s.textRoom = 0;
    s.liveTexts = 0;
}

size_t classElementSize(mxClassID classId) {
    switch (classId) {
        case mxCELL_CLASS:
        case mxSTRUCT_CLASS:
            return sizeof(mxArray*);
        case mxLOGICAL_CLASS:
        case mxINT8_CLASS:
        case mxUINT8_CLASS:
            return 1;
        case mxCHAR_CLASS:
        case mxINT16_CLASS:
        case mxUINT16_CLASS:
            return 2;
        case mxSINGLE_CLASS:
        case mxINT32_CLASS:
        case mxUINT32_CLASS:
            return 4;
        case mxDOUBLE_CLASS:
        case mxINT64_CLASS:
        case mxUINT64_CLASS:
            return 8;
        default:
            return 0;
    }
}

// The product of the dimensions; a host error when it does not fit.
size_t elementCount(mwSize ndim, const mwSize* dims) {
    size_t count = 1;
    for (mwSize k = 0; k < ndim; ++k) {
        if (dims[k] != 0 && count > std::numeric_limits<size_t>::max() / dims[k])
            standin::detail::raise("standin:outOfMemory", "Out of memory.");
        count *= dims[k];
    }
    return count;
}

size_t elementCount(const std::vector<mwSize>& dims) {
    return elementCount(dims.size(), dims.data());
}

// A new zero-filled array holding `stored` elements (twice for complex).
// Everything that can raise happens before anything is built.
mxArray* makeArray(mxClassID classId, mwSize ndim, const mwSize* dims, mxComplexity complexity,
                   size_t stored) {
    countAllocation();
    const size_t width = classElementSize(classId);
    const size_t parts = complexity == mxCOMPLEX ? 2 : 1;
    if (width != 0 && stored > (std::numeric_limits<size_t>::max() - 1) / width / parts)
        standin::detail::raise("standin:outOfMemory", "Out of memory.");
    // The record and its data in one zero-filled block, the data 16-byte
    // aligned behind the record, so that reading an element takes one fetch
    // fewer.
    const size_t dataBytes = (stored * parts + 1) * (width ? width : 1);
    if (dataBytes > std::numeric_limits<size_t>::max() - kArrayRecordBytes)
        standin::detail::raise("standin:outOfMemory", "Out of memory.");
    void* block = std::calloc(1, kArrayRecordBytes + dataBytes);
    if (!block) standin::detail::raise("standin:outOfMemory", "Out of memory.");
    void* data = static_cast<char*>(block) + kArrayRecordBytes;
    // The element count, kept so that reading it costs nothing; a product
    // that does not fit raises when it is read, as before.
    size_t count = 1;
    bool countFits = true;
    for (mwSize k = 0; k < ndim && countFits; ++k) {
        if (dims[k] != 0 && count > std::numeric_limits<size_t>::max() / dims[k])
            countFits = false;
        else
            count *= dims[k];
    }
    auto* array = new (block) mxArray{classId, std::vector<mwSize>(dims, dims + ndim), width,
                              complexity == mxCOMPLEX, false, data, count, countFits, false};
    state().arrays.insert(array);
    if (inCall()) state().callArrays.insert(array);
    return array;
}

mxArray* makeArray(mxClassID classId, mwSize ndim, const mwSize* dims, mxComplexity complexity) {
    return makeArray(classId, ndim, dims, complexity, elementCount(ndim, dims));
}

mxArray* makeMatrix(mxClassID classId, mwSize rows, mwSize cols, mxComplexity complexity) {
    const mwSize dims[2] = {rows, cols};
    return makeArray(classId, 2, dims, complexity);
}

// Writes the UTF-8 form of one code point at out; returns its end.
char* appendUtf8(char* out, uint32_t c) {
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// UTF-8 to UTF-16 code units; a malformed byte stands for itself.
std::vector<char16_t> utf16From(const char* utf8) {
    std::vector<char16_t> units;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        uint32_t c = *p;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        bool wellFormed = true;
        for (int k = 1; k <= extra; ++k)
            if ((p[k] & 0xC0) != 0x80) wellFormed = false;
        if (extra && wellFormed) {
            c &= 0x3Fu >> extra;
            for (int k = 1; k <= extra; ++k) c = (c << 6) | (p[k] & 0x3F);
            p += extra + 1;
        } else {
            ++p;
        }
        if (c >= 0x10000) {
            c -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(c));
        }
    }
    return units;
}

// The class names of the host's class().
const char* classNameOf(const mxArray* a) {
    if (a->strings) return "string";
    switch (a->classId) {
        case mxCELL_CLASS: return "cell";
        case mxSTRUCT_CLASS: return "struct";
        case mxLOGICAL_CLASS: return "logical";
        case mxCHAR_CLASS: return "char";
        case mxDOUBLE_CLASS: return "double";
        case mxSINGLE_CLASS: return "single";
        case mxINT8_CLASS: return "int8";
        case mxUINT8_CLASS: return "uint8";
        case mxINT16_CLASS: return "int16";
        case mxUINT16_CLASS: return "uint16";
        case mxINT32_CLASS: return "int32";
        case mxUINT32_CLASS: return "uint32";
        case mxINT64_CLASS: return "int64";
        case mxUINT64_CLASS: return "uint64";
        case mxFUNCTION_CLASS: return "function_handle";
        default: return "unknown";
    }
}

// A new 1-by-n char array of the same units as a string's element.
mxArray* copyOfChars(const mxArray* chars) {
    const mwSize dims[2] = {chars->dims[0], chars->dims[1]};
    mxArray* copy = makeArray(mxCHAR_CLASS, 2, dims, mxREAL);
    std::memcpy(copy->data, chars->data, chars->count * sizeof(char16_t));
    return copy;
}

double asDouble(const mxArray* a, size_t i) {
    switch (a->classId) {
        case mxDOUBLE_CLASS: return static_cast<const double*>(a->data)[i];
        case mxSINGLE_CLASS: return static_cast<const float*>(a->data)[i];
        case mxLOGICAL_CLASS: return static_cast<const uint8_t*>(a->data)[i];
        case mxCHAR_CLASS: return static_cast<const char16_t*>(a->data)[i];
        case mxINT8_CLASS: return static_cast<const int8_t*>(a->data)[i];
        case mxUINT8_CLASS: return static_cast<const uint8_t*>(a->data)[i];
        case mxINT16_CLASS: return static_cast<const int16_t*>(a->data)[i];
        case mxUINT16_CLASS: return static_cast<const uint16_t*>(a->data)[i];
        case mxINT32_CLASS: return static_cast<const int32_t*>(a->data)[i];
        case mxUINT32_CLASS: return static_cast<const uint32_t*>(a->data)[i];
        case mxINT64_CLASS: return static_cast<double>(static_cast<const int64_t*>(a->data)[i]);
        case mxUINT64_CLASS: return static_cast<double>(static_cast<const uint64_t*>(a->data)[i]);
        default: return 0.0;
    }
}

}  // namespace

// ---- call state ------------------------------------------------------------

namespace standin {
namespace detail {

void beginCall(std::jmp_buf* onError) {
    HostState& s = state();
    s.onError = onError;
    s.errorId.clear();
    s.errorMessage.clear();
}

void endCall(mxArray* const* keep, size_t keepCount) {
    HostState& s = state();
    s.onError = nullptr;
    for (size_t k = 0; k < keepCount; ++k)
        if (keep[k]) s.callArrays.erase(keep[k]);
    std::vector<mxArray*> temporaries(s.callArrays.begin(), s.callArrays.end());
    s.callArrays.clear();
    for (mxArray* a : temporaries) mxDestroyArray(a);
    s.textsLeft = s.liveTexts;
    releaseBlocks();
}

void raise(const char* id, const char* message) {
    setErrorMessage(message);
    raiseWithMessage(id);
}

void setErrorMessage(const std::string& message) {
    state().errorMessage = message;
}

void raiseWithMessage(const char* id) {
    HostState& s = state();
    s.errorId = id ? id : "";
    if (!s.onError) {
        std::fprintf(stderr, "stand-in host: error outside a call: %s: %s\n", s.errorId.c_str(),
                     s.errorMessage.c_str());
        std::abort();
    }
    std::longjmp(*s.onError, 1);
}

const std::string& errorId() { return state().errorId; }
const std::string& errorMessage() { return state().errorMessage; }

mxArray* cellstrOf(const mxArray* strings) {
    if (!strings->strings)
        raise("standin:cellstrInputClass", "cellstr: the stand-in host converts string arrays only.");
    mxArray* cell = makeArray(mxCELL_CLASS, strings->dims.size(), strings->dims.data(), mxREAL);
    const auto* elements = static_cast<mxArray* const*>(strings->data);
    auto** out = static_cast<mxArray**>(cell->data);
    for (size_t i = 0; i < strings->count; ++i) {
        out[i] = copyOfChars(elements[i]);
        // The cell owns it: it goes with the cell, not by itself.
        state().callArrays.erase(out[i]);
    }
    return cell;
}

mxArray* charOf(const mxArray* strings) {
    if (!strings->strings || strings->count != 1)
        raise("standin:charInputClass", "char: the stand-in host converts string scalars only.");
    return copyOfChars(static_cast<mxArray* const*>(strings->data)[0]);
}

// A string array of the shape of a cell of char rows, each element a copy
// of the cell's, as MATLAB's string gives it.
mxArray* stringsOf(const mxArray* cell) {
    if (cell->classId != mxCELL_CLASS)
        raise("standin:stringInputClass", "string: the stand-in host converts cell arrays only.");
    mxArray* a = makeArray(mxCELL_CLASS, cell->dims.size(), cell->dims.data(), mxREAL);
    a->classId = mxUNKNOWN_CLASS;
    a->strings = true;
    const auto* from = static_cast<mxArray* const*>(cell->data);
    auto** to = static_cast<mxArray**>(a->data);
    for (size_t i = 0; i < a->count; ++i) {
        if (!from[i] || from[i]->classId != mxCHAR_CLASS)
            raise("standin:stringInputClass", "string: every element must be a char array.");
        to[i] = copyOfChars(from[i]);
        state().callArrays.erase(to[i]);
    }
    return a;
}

}  // namespace detail

mxArray* makeStrings(size_t rows, size_t cols, const std::vector<std::string>& texts) {
    const mwSize dims[2] = {rows, cols};
    mxArray* a = makeArray(mxCELL_CLASS, 2, dims, mxREAL);
    a->classId = mxUNKNOWN_CLASS;
    a->strings = true;
    auto** elements = static_cast<mxArray**>(a->data);
    for (size_t i = 0; i < a->count; ++i) {
        elements[i] = mxCreateString(i < texts.size() ? texts[i].c_str() : "");
        // An empty text is a 1-by-0 char array, as a string's char gives it.
        elements[i]->dims = {1, elements[i]->count};
        state().callArrays.erase(elements[i]);
    }
    return a;
}

size_t liveArrays() { return state().arrays.size(); }
size_t liveBlocks() { return state().blocks.size() + state().liveTexts; }
size_t textsLeftByLastCall() { return state().textsLeft; }

void failAllocation(uint64_t nth) {
    state().failAt = nth;
    state().counted = 0;
}

uint64_t countedAllocations() { return state().counted; }

}  // namespace standin

// ---- reading arrays ----------------------------------------------------------

size_t mxGetNumberOfElements(const mxArray* a) {
    return a->countFits ? a->count : elementCount(a->dims);
}
size_t mxGetElementSize(const mxArray* a) { return a->elementSize; }
mxClassID mxGetClassID(const mxArray* a) { return a->classId; }
const char* mxGetClassName(const mxArray* a) { return classNameOf(a); }
bool mxIsCell(const mxArray* a) { return a->classId == mxCELL_CLASS; }
bool mxIsSparse(const mxArray* a) { return a->sparse; }
bool mxIsComplex(const mxArray* a) { return a->complex; }
size_t mxGetM(const mxArray* a) { return a->dims[0]; }
size_t mxGetN(const mxArray* a) { return elementCount(a->dims.size() - 1, a->dims.data() + 1); }
mwSize mxGetNumberOfDimensions_730(const mxArray* a) { return a->dims.size(); }
mwSize mxGetNumberOfDimensions(const mxArray* a) { return mxGetNumberOfDimensions_730(a); }
const mwSize* mxGetDimensions_730(const mxArray* a) { return a->dims.data(); }
const mwSize* mxGetDimensions(const mxArray* a) { return mxGetDimensions_730(a); }

mxArray* mxGetCell_730(const mxArray* cell, mwIndex index) {
    if (cell->classId != mxCELL_CLASS) return nullptr;
    if (index >= mxGetNumberOfElements(cell))
        standin::detail::raise("standin:indexOutOfRange", "Cell index out of range.");
    return static_cast<mxArray**>(cell->data)[index];
}

mxArray* mxGetCell(const mxArray* cell, mwIndex index) { return mxGetCell_730(cell, index); }

// The text of a char array in column-major order up to the first zero
// character, in a code page of ASCII alone: every other unit becomes '?', as
// the host's conversion to a code page without the character makes it. Null
// for any other class.
char* mxArrayToString(const mxArray* a) {
    if (!a || a->classId != mxCHAR_CLASS) return nullptr;
    const auto* units = static_cast<const char16_t*>(a->data);
    const size_t count = mxGetNumberOfElements(a);
    if (count > std::numeric_limits<size_t>::max() - 1)
        standin::detail::raise("standin:outOfMemory", "Out of memory.");
    char* out = takeText(count + 1);
    size_t k = 0;
    for (; k < count && units[k] != 0; ++k) out[k] = units[k] < 0x80 ? static_cast<char>(units[k]) : '?';
    out[k] = '\0';
    return out;
}

// The text of a char array in column-major order, as UTF-8 up to the first
// zero character; null for any other class. A half of a surrogate pair that
// stands alone becomes U+FFFD.
char* mxArrayToUTF8String(const mxArray* a) {
    if (!a || a->classId != mxCHAR_CLASS) return nullptr;
    const auto* units = static_cast<const char16_t*>(a->data);
    const size_t count = mxGetNumberOfElements(a);
    // A UTF-16 unit takes at most 3 bytes of UTF-8, a surrogate pair 4.
    if (count > (std::numeric_limits<size_t>::max() - 1) / 3)
        standin::detail::raise("standin:outOfMemory", "Out of memory.");
    char* out = takeText(3 * count + 1);
    char* end = out;
    for (size_t i = 0; i < count && units[i] != 0; ++i) {
        // A run of ASCII, the common case, one byte a unit.
        while (units[i] < 0x80) {
            *end++ = static_cast<char>(units[i]);
            if (++i == count || units[i] == 0) {
                *end = '\0';
                return out;
            }
        }
        uint32_t c = units[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        end = appendUtf8(end, c);
    }
    *end = '\0';
    return out;
}

// An empty array has no data block, as in the real host: its data, its
// doubles and its characters are null.
mxChar* mxGetChars(const mxArray* a) {
    return a->classId == mxCHAR_CLASS && mxGetNumberOfElements(a) != 0 ? static_cast<mxChar*>(a->data)
                                                                       : nullptr;
}

void* mxGetData(const mxArray* a) {
    return a->strings || mxGetNumberOfElements(a) == 0 ? nullptr : a->data;
}

double* mxGetPr(const mxArray* a) {
    if (a->classId != mxDOUBLE_CLASS)
        standin::detail::raise("standin:notDouble", "mxGetPr of an array that is not double.");
    return mxGetNumberOfElements(a) == 0 ? nullptr : static_cast<double*>(a->data);
}

double mxGetScalar(const mxArray* a) {
    return mxGetNumberOfElements(a) == 0 ? 0.0 : asDouble(a, 0);
}

double mxGetNaN(void) { return std::numeric_limits<double>::quiet_NaN(); }

// ---- memory ----------------------------------------------------------------

void* mxCalloc(size_t count, size_t size) {
    if (size != 0 && count > std::numeric_limits<size_t>::max() / size)
        standin::detail::raise("standin:outOfMemory", "Out of memory.");
    return takeBlock(count * size);
}

void* mxMalloc(size_t size) { return takeBlock(size); }

// Frees a block or text the host gave. A block's header names its place in
// blocks, which the last block takes over; a text's room stays in its chunk
// until the call ends. Anything else, or a second free, is a host error.
void mxFree(void* block) {
    if (!block) return;
    HostState& s = state();
    BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
    if (header->tag == kTextTag && header->position == 1) {
        header->position = 0;
        --s.liveTexts;
        return;
    }
    if (header->tag != kBlockTag || header->position >= s.blocks.size() ||
        s.blocks[header->position] != header)
        standin::detail::raise("standin:badFree", "mxFree of a block the host did not give.");
    BlockHeader* last = s.blocks.back();
    last->position = header->position;
    s.blocks[header->position] = last;
    s.blocks.pop_back();
    header->tag = 0;
    giveBackBlock(header);
}

// ---- creating arrays ---------------------------------------------------------

mxArray* mxCreateDoubleMatrix_730(mwSize rows, mwSize cols, mxComplexity complexity) {
    return makeMatrix(mxDOUBLE_CLASS, rows, cols, complexity);
}

mxArray* mxCreateDoubleMatrix(mwSize rows, mwSize cols, mxComplexity complexity) {
    return mxCreateDoubleMatrix_730(rows, cols, complexity);
}

mxArray* mxCreateNumericMatrix_730(mwSize rows, mwSize cols, mxClassID classid,
                                   mxComplexity complexity) {
    return makeMatrix(classid, rows, cols, complexity);
}

mxArray* mxCreateNumericMatrix(mwSize rows, mwSize cols, mxClassID classid,
                               mxComplexity complexity) {
    return mxCreateNumericMatrix_730(rows, cols, classid, complexity);
}

mxArray* mxCreateNumericArray(mwSize ndim, const mwSize* dims, mxClassID classid,
                              mxComplexity complexity) {
    return makeArray(classid, ndim, dims, complexity);
}

mxArray* mxCreateNumericArray_730(mwSize ndim, const mwSize* dims, mxClassID classid,
                                  mxComplexity complexity) {
    return makeArray(classid, ndim, dims, complexity);
}

mxArray* mxCreateLogicalArray_730(mwSize ndim, const mwSize* dims) {
    return makeArray(mxLOGICAL_CLASS, ndim, dims, mxREAL);
}

mxArray* mxCreateCharArray_730(mwSize ndim, const mwSize* dims) {
    return makeArray(mxCHAR_CLASS, ndim, dims, mxREAL);
}

mxArray* mxCreateCellMatrix_730(mwSize rows, mwSize cols) {
    return makeMatrix(mxCELL_CLASS, rows, cols, mxREAL);
}

void mxSetCell_730(mxArray* cell, mwIndex index, mxArray* value) {
    mxSetCell(cell, index, value);
}

// A deep copy: a cell's (or string array's) elements are copied too, and
// belong to the copy.
mxArray* mxDuplicateArray(const mxArray* a) {
    if (!a) return nullptr;
    mxArray* copy = makeArray(a->classId, a->dims.size(), a->dims.data(), a->complex ? mxCOMPLEX : mxREAL);
    copy->sparse = a->sparse;
    copy->strings = a->strings;
    if (a->classId == mxCELL_CLASS || a->strings) {
        const auto* from = static_cast<mxArray* const*>(a->data);
        auto** to = static_cast<mxArray**>(copy->data);
        for (size_t i = 0; i < a->count; ++i) {
            to[i] = mxDuplicateArray(from[i]);
            if (to[i]) state().callArrays.erase(to[i]);
        }
    } else if (a->count != 0) {
        std::memcpy(copy->data, a->data, a->count * a->elementSize * (a->complex ? 2 : 1));
    }
    return copy;
}

mxArray* mxCreateCellMatrix(mwSize rows, mwSize cols) {
    return makeMatrix(mxCELL_CLASS, rows, cols, mxREAL);
}

void mxSetCell(mxArray* cell, mwIndex index, mxArray* value) {
    auto** elements = static_cast<mxArray**>(cell->data);
    if (elements[index]) mxDestroyArray(elements[index]);
    elements[index] = value;
    if (value) state().callArrays.erase(value);
}

mxArray* mxCreateString(const char* utf8) {
    std::vector<char16_t> units = utf16From(utf8 ? utf8 : "");
    mxArray* a = makeMatrix(mxCHAR_CLASS, units.empty() ? 0 : 1, units.size(), mxREAL);
    if (!units.empty()) std::memcpy(a->data, units.data(), units.size() * sizeof(char16_t));
    return a;
}

mxArray* mxCreateCharArray(mwSize ndim, const mwSize* dims) {
    return mxCreateNumericArray(ndim, dims, mxCHAR_CLASS, mxREAL);
}

mxArray* mxCreateLogicalMatrix(mwSize rows, mwSize cols) {
    return makeMatrix(mxLOGICAL_CLASS, rows, cols, mxREAL);
}

mxArray* mxCreateStructMatrix(mwSize rows, mwSize cols, int, const char**) {
    return makeMatrix(mxSTRUCT_CLASS, rows, cols, mxREAL);
}

// A sparse double matrix: only its class, shape and flag matter here.
mxArray* mxCreateSparse(mwSize rows, mwSize cols, mwSize nzmax, mxComplexity complexity) {
    const mwSize dims[2] = {rows, cols};
    mxArray* a = makeArray(mxDOUBLE_CLASS, 2, dims, complexity, nzmax);
    a->sparse = true;
    return a;
}

void mxDestroyArray(mxArray* a) {
    if (!a) return;
    if (a->classId == mxCELL_CLASS || a->strings) {
        auto** elements = static_cast<mxArray**>(a->data);
        const size_t count = elementCount(a->dims);
        for (size_t i = 0; i < count; ++i) mxDestroyArray(elements[i]);
    }
    state().arrays.erase(a);
    state().callArrays.erase(a);
    a->~mxArray();
    std::free(a);
}
