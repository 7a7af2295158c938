#include "engine/platform/PngFile.h"

#include "engine/platform/AtomicFile.h"

#include <zlib.h>

#if (defined(__x86_64__) && defined(__GNUC__)) || defined(__SSE2__)
#include <immintrin.h>
#endif

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace engine {
namespace {

// Deflate's fixed Huffman codes, bit-reversed for its least-significant-first bit order: each
// literal byte, and each run length (3..258) with its extra bits and distance 1 after it.
struct FixedCodes {
    std::array<std::uint32_t, 256> literal{};
    std::array<std::uint8_t, 256> literalBits{};
    std::array<std::uint32_t, 259> run{};
    std::array<std::uint8_t, 259> runBits{};

    static std::uint32_t Reversed(std::uint32_t code, int bits) {
        std::uint32_t r = 0;
        for (int i = 0; i < bits; ++i)
            r |= (code >> i & 1u) << (bits - 1 - i);
        return r;
    }

    FixedCodes() {
        for (int v = 0; v < 256; ++v) {
            const bool low = v < 144;
            literalBits[v] = low ? 8 : 9;
            literal[v] = Reversed(low ? 0x30 + v : 0x190 + (v - 144), literalBits[v]);
        }
        constexpr int kBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        constexpr int kExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        for (int length = 3; length <= 258; ++length) {
            int i = 28;
            while (kBase[i] > length)
                --i;
            const int symbol = 257 + i;
            // Symbols 257..279 take 7 bits from 0, 280..285 take 8 from 0xC0.
            const int bits = symbol < 280 ? 7 : 8;
            const std::uint32_t code = Reversed(symbol < 280 ? symbol - 256 : 0xC0 + (symbol - 280), bits);
            const std::uint32_t extra = static_cast<std::uint32_t>(length - kBase[i]);
            // Distance 1: code 0 in five bits, no extra bits.
            run[length] = code | extra << bits;
            runBits[length] = static_cast<std::uint8_t>(bits + kExtra[i] + 5);
        }
    }
};

const FixedCodes& Codes() {
    static const FixedCodes codes;
    return codes;
}

// A zlib stream of one fixed-Huffman block whose only matches are runs of the byte before (at
// distance 1), fed a row at a time. Filtered frames are mostly such runs (flat areas, unchanged
// rows), which it skips eight bytes at a time, with the checksum of a run taken in one step.
class RunDeflater {
public:
    // Writes into `out`, which is made large enough for `size` bytes of input at worst.
    RunDeflater(std::vector<unsigned char>& out, std::size_t size) : out_(out) {
        out_.resize(size * 9 / 8 + 64);
        cursor_ = out_.data();
        *cursor_++ = 0x78; // deflate, 32 KiB window
        *cursor_++ = 0x01; // fastest, no dictionary
        Put(1, 1);         // the final block
        Put(1, 2);         // fixed codes
    }

    // `data` is the stream's next `size` bytes; the 8 before it must be the stream's last ones
    // (where it has had that many).
    void Feed(const unsigned char* data, std::size_t size) {
        std::size_t i = 0;
        while (i < size) {
            if (haveLast_ && data[i] == last_) {
                // Bytes equal to the last, a word at a time.
                const std::uint64_t pattern = 0x0101010101010101ull * last_;
                std::size_t n = 0;
                bool ended = false;
#if defined(__SSE2__)
                // Sixteen at a time first.
                const __m128i wide = _mm_set1_epi8(static_cast<char>(last_));
                while (!ended && i + n + 16 <= size) {
                    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + n));
                    const auto same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wide)));
                    ended = same != 0xffffu;
                    n += ended ? static_cast<std::size_t>(__builtin_ctz(~same)) : 16;
                }
#endif
                while (!ended && i + n + 8 <= size) {
                    std::uint64_t word;
                    std::memcpy(&word, data + i + n, 8);
                    const std::uint64_t diff = word ^ pattern;
                    ended = diff != 0;
                    n += ended ? static_cast<std::size_t>(__builtin_ctzll(diff)) / 8 : 8;
                }
                while (!ended && i + n < size && data[i + n] == last_)
                    ++n;
                run_ += n;
                i += n;
                if (i == size) break; // the run may go on in the next row
            }
            FlushRun();
            // A pixel repeated along the row (the edge of a flat area under the up filter): a
            // match three bytes back.
            // The bytes before `data` are the history, so the look back is a signed offset.
            const unsigned char* at = data + i;
            if (fed_ + i >= 3 && i + 3 <= size && at[0] == at[-3] && at[1] == at[-2] && at[2] == at[-1]) {
                std::size_t n = 3;
                bool ended = false;
                while (!ended && i + n + 8 <= size) {
                    std::uint64_t word, back;
                    std::memcpy(&word, data + i + n, 8);
                    std::memcpy(&back, data + i + n - 3, 8);
                    const std::uint64_t diff = word ^ back;
                    ended = diff != 0;
                    n += ended ? static_cast<std::size_t>(__builtin_ctzll(diff)) / 8 : 8;
                }
                while (!ended && i + n < size && data[i + n] == data[i + n - 3])
                    ++n;
                Repeat(data + i, n);
                i += n;
                continue;
            }
            Literal(data[i++]);
        }
        fed_ += size;
    }

    // Ends the stream: the last run, the end of the block, the checksum.
    void Finish() {
        FlushRun();
        Put(0, 7); // end of block
        while (count_ > 0) {
            *cursor_++ = static_cast<unsigned char>(bits_);
            bits_ >>= 8;
            count_ -= std::min(count_, 8);
        }
        out_.resize(static_cast<std::size_t>(cursor_ - out_.data()));
        AppendPngWord(out_, static_cast<std::uint32_t>(b_ << 16 | a_));
    }

private:
    static constexpr std::uint64_t kMod = 65521;

    void Put(std::uint32_t code, int length) {
        bits_ |= static_cast<std::uint64_t>(code) << count_;
        count_ += length;
        if (count_ >= 32) {
            const auto word = static_cast<std::uint32_t>(bits_);
            for (int k = 0; k < 4; ++k)
                *cursor_++ = static_cast<unsigned char>(word >> (8 * k));
            bits_ >>= 32;
            count_ -= 32;
        }
    }

    void Literal(unsigned char byte) {
        const FixedCodes& codes = Codes();
        Put(codes.literal[byte], codes.literalBits[byte]);
        a_ += byte;
        if (a_ >= kMod) a_ -= kMod;
        b_ += a_;
        if (b_ >= kMod) b_ -= kMod;
        last_ = byte;
        haveLast_ = true;
    }

    // n (3 or more) bytes, each equal to the one three before it.
    void Repeat(const unsigned char* bytes, std::size_t n) {
        for (std::size_t k = 0; k < n; ++k) {
            a_ += bytes[k];
            if (a_ >= kMod) a_ -= kMod;
            b_ += a_;
            if (b_ >= kMod) b_ -= kMod;
        }
        const FixedCodes& codes = Codes();
        std::size_t left = n;
        while (left >= 3) {
            const std::size_t length = std::min<std::size_t>(left, 258);
            const std::size_t take = left - length > 0 && left - length < 3 ? length - 3 : length;
            // Distance 3: code 2 in five bits after the length.
            Put(codes.run[take] | 8u << (codes.runBits[take] - 5), codes.runBits[take]);
            left -= take;
        }
        for (const unsigned char* tail = bytes + n - left; tail < bytes + n; ++tail)
            Put(codes.literal[*tail], codes.literalBits[*tail]);
        last_ = bytes[n - 1];
        haveLast_ = true;
    }

    void FlushRun() {
        if (!run_) return;
        // The checksum of run_ bytes of last_ at once.
        const std::uint64_t n = run_ % kMod, c = last_;
        b_ = (b_ + n * a_ + c * (n * (n + 1) / 2 % kMod)) % kMod;
        a_ = (a_ + c * n) % kMod;
        const FixedCodes& codes = Codes();
        std::size_t left = run_;
        while (left >= 3) {
            const std::size_t length = std::min<std::size_t>(left, 258);
            // 258 then a tail of 1 or 2 would need literals: leave three or more for the tail.
            const std::size_t take = left - length > 0 && left - length < 3 ? length - 3 : length;
            Put(codes.run[take], codes.runBits[take]);
            left -= take;
        }
        for (; left; --left)
            Put(codes.literal[last_], codes.literalBits[last_]);
        run_ = 0;
    }

    std::vector<unsigned char>& out_;
    unsigned char* cursor_;
    std::uint64_t bits_ = 0;
    int count_ = 0;
    std::uint64_t a_ = 1, b_ = 0; // Adler-32
    unsigned char last_ = 0;
    bool haveLast_ = false;
    std::size_t run_ = 0;
    std::size_t fed_ = 0; // bytes fed before this row
};

// The "up" filter of pixels [x, end) of a row into RGB bytes at p, 4 bytes at a time with no
// borrow from one into the next; above is null on the first row.
void UpFilterPixels(const std::uint32_t* in, const std::uint32_t* above, int x, int end, unsigned char* p) {
    for (; x < end; ++x, p += 3) {
        const std::uint32_t v = in[x], q = above ? above[x] : 0;
        const std::uint32_t d = ((v | 0x80808080u) - (q & 0x7f7f7f7fu)) ^ ((v ^ ~q) & 0x80808080u);
        p[0] = static_cast<unsigned char>(d >> 16);
        p[1] = static_cast<unsigned char>(d >> 8);
        p[2] = static_cast<unsigned char>(d);
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same four pixels at a time: byte-wise differences, then one shuffle from BGRA to RGB. Each
// step stores 16 bytes for 12, so the row needs 4 bytes of room after it. Returns the pixels done.
__attribute__((target("ssse3"))) int UpFilterFour(const std::uint32_t* in, const std::uint32_t* above,
                                                  int width, unsigned char* p) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    int x = 0;
    for (; x + 4 <= width; x += 4, p += 12) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
        if (above) v = _mm_sub_epi8(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + x)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_shuffle_epi8(v, order));
    }
    return x;
}
#endif

void UpFilterRow(const std::uint32_t* in, const std::uint32_t* above, int width, unsigned char* p) {
    int x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool four = __builtin_cpu_supports("ssse3");
    if (four) x = UpFilterFour(in, above, width, p);
#endif
    UpFilterPixels(in, above, x, width, p + static_cast<std::ptrdiff_t>(x) * 3);
}

} // namespace

void AppendPngWord(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(v >> shift));
}

void AppendPngChunk(std::vector<unsigned char>& out, const char type[4], const unsigned char* data,
                    std::size_t size) {
    AppendPngWord(out, static_cast<std::uint32_t>(size));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(size + 4));
    AppendPngWord(out, static_cast<std::uint32_t>(crc));
}

std::string WritePngFile(cairo_surface_t* image, const std::filesystem::path& file) {
    cairo_surface_flush(image);
    const int width = cairo_image_surface_get_width(image);
    const int height = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    if (!data || width < 1 || height < 1) return "no image to write";

    // Rows of RGB, each led by its filter byte: "up", the difference from the row above, which
    // turns flat areas and vertical gradients into runs of zeros; a row like the one above is
    // all zeros without working it out. Each row is compressed as it is filtered. Buffers are
    // kept between frames: fresh ones of this size cost more in page faults than the encoding.
    thread_local std::vector<unsigned char> row, packed, out;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3 + 1;
    // Each row is led by the previous row's last 8 bytes, for matches to look back at.
    constexpr std::size_t kHistory = 8;
    constexpr std::size_t kRoom = 16; // for the filter's wide stores past the row's end
    row.assign(kHistory + rowBytes + kRoom, 0);
    RunDeflater deflater(packed, rowBytes * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const auto* in =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        const auto* above =
            y ? reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y - 1) * stride)
              : nullptr;
        std::memmove(row.data(), row.data() + rowBytes, kHistory);
        unsigned char* p = row.data() + kHistory;
        *p++ = 2;
        if (above && std::memcmp(in, above, static_cast<std::size_t>(width) * 4) == 0) {
            std::memset(p, 0, rowBytes - 1);
        } else {
            UpFilterRow(in, above, width, p);
        }
        deflater.Feed(row.data() + kHistory, rowBytes);
    }
    deflater.Finish();

    out.assign({0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'});
    std::vector<unsigned char> header;
    AppendPngWord(header, static_cast<std::uint32_t>(width));
    AppendPngWord(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8-bit RGB, deflate, adaptive filters, no interlace
    AppendPngChunk(out, "IHDR", header.data(), header.size());
    AppendPngChunk(out, "IDAT", packed.data(), packed.size());
    AppendPngChunk(out, "IEND", nullptr, 0);

    // Whole or not at all: a full disk or a link at the name must not leave a broken picture.
    std::string error;
    if (!WriteFileAtomically(file, std::string_view(reinterpret_cast<const char*>(out.data()), out.size()),
                             error))
        return error;
    return {};
}

} // namespace engine
