/*
 * Turns 8-bit RGB and RGBA PNG files into ARGB8888 rows inside one caller-supplied buffer.
 * ReadPngHeader has to accept the file first; its PngHeader sizes the buffer and is then given to
 * DecodePng, which gathers the compressed chunks, inflates them into the tail of that buffer and
 * unpacks the rows forwards over it. Each row is predicted from the one above, so rows run top to
 * bottom and the stored byte order matters: RGBA rows are written as B, G, R, A and swapped back
 * on reading, while RGB rows stay R, G, B, A until the following row is finished.
 */
#include "engine/render/PngDecoder.h"

#include <emmintrin.h>
#include <libdeflate.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace bz {
namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

uint32_t Be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Picks the neighbour closest to a + b - c (a left, b above, c above left). With a = 4, b = 8, c =
// 2 the estimate is 10, the distances are 6, 2 and 8, and b wins. The tie order must match the
// encoder's, or wrong values spread into later pixels.
int Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) {
        return a;
    }
    return pb <= pc ? b : c;
}

// One row: `raw` are the filtered bytes (C per pixel), `prev` the row above, already unpacked to
// RGBA. The whole pixel is read before it is written: in place, the output trails the input by
// only a few bytes.
template <int C, int Filter>
void UnfilterRow(const uint8_t* raw, uint8_t* dst, const uint8_t* prev, int width) {
    // Neighbours left of the picture count as zero.
    uint8_t left[4] = {0, 0, 0, 0}, upLeft[4] = {0, 0, 0, 0};
    for (int x = 0; x < width; ++x) {
        uint8_t in[C];
        std::memcpy(in, raw + x * C, C);
        const uint8_t* up = prev + x * 4;
        uint8_t px[4] = {0, 0, 0, 255};
        for (int c = 0; c < C; ++c) {
            const int a = left[c], b = up[c], d = upLeft[c];
            int v = in[c];
            if constexpr (Filter == 1) {
                v += a;
            } else if constexpr (Filter == 2) {
                v += b;
            } else if constexpr (Filter == 3) {
                v += (a + b) >> 1;
            } else if constexpr (Filter == 4) {
                v += Paeth(a, b, d);
            }
            (void)d;
            // The cast wraps modulo 256, as PNG filters require: 200 + 100 is stored as 44.
            px[c] = static_cast<uint8_t>(v);
            upLeft[c] = static_cast<uint8_t>(b);
            left[c] = px[c];
        }
        std::memcpy(dst + x * 4, px, 4);
    }
}

// Four channels a pixel, the channels side by side in 16-bit lanes (most atlas rows are Paeth).
// Rows are written as ARGB8888 (B, G, R, A in memory) at once, and the row above is read back
// from that order.
template <int Filter>
void UnfilterRowRgba(const uint8_t* raw, uint8_t* dst, const uint8_t* prev, int width) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_set1_epi16(0xff);
    // Left and upper left pixels, in R, G, B, A lane order throughout the loop; only pixels going
    // to or coming from the output are swapped.
    __m128i a = zero, c = zero;
    for (int x = 0; x < width; ++x) {
        int32_t word;
        std::memcpy(&word, raw + x * 4, 4);
        const __m128i in = _mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero);
        std::memcpy(&word, prev + x * 4, 4);
        const __m128i b = _mm_shufflelo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero),
                                              _MM_SHUFFLE(3, 0, 1, 2));
        __m128i predicted;
        if constexpr (Filter == 0) {
            predicted = zero;
        } else if constexpr (Filter == 1) {
            predicted = a;
        } else if constexpr (Filter == 2) {
            predicted = b;
        } else if constexpr (Filter == 3) {
            predicted = _mm_srli_epi16(_mm_add_epi16(a, b), 1);
        } else {
            // With p = a + b - c, p - a is b - c, p - b is a - c, and p - c is the sum of those
            // two. The results lie within -510 to 510, so 16-bit lanes hold them, and max(v, -v)
            // gives the absolute value.
            __m128i pa = _mm_sub_epi16(b, c);
            __m128i pb = _mm_sub_epi16(a, c);
            __m128i pc = _mm_add_epi16(pa, pb);
            pa = _mm_max_epi16(pa, _mm_sub_epi16(zero, pa));
            pb = _mm_max_epi16(pb, _mm_sub_epi16(zero, pb));
            pc = _mm_max_epi16(pc, _mm_sub_epi16(zero, pc));
            const __m128i smallest = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
            // Ties go to a, then b, then c.
            const __m128i useB = _mm_cmpeq_epi16(smallest, pb);
            const __m128i useA = _mm_cmpeq_epi16(smallest, pa);
            predicted = _mm_or_si128(_mm_and_si128(useB, b), _mm_andnot_si128(useB, c));
            predicted = _mm_or_si128(_mm_and_si128(useA, a), _mm_andnot_si128(useA, predicted));
        }
        // The mask does the modulo 256 and keeps lanes at 0 to 255, so the saturating pack below
        // alters nothing.
        a = _mm_and_si128(_mm_add_epi16(in, predicted), low);
        c = b;
        word = _mm_cvtsi128_si32(
            _mm_packus_epi16(_mm_shufflelo_epi16(a, _MM_SHUFFLE(3, 0, 1, 2)), zero));
        std::memcpy(dst + x * 4, &word, 4);
    }
}

// RGBA to ARGB8888 in memory (B, G, R, A).
void SwapRedBlue(uint8_t* row, int width) {
    for (int x = 0; x < width; ++x) {
        std::swap(row[x * 4], row[x * 4 + 2]);
    }
}

template <int C>
bool Unfilter(const uint8_t* src, uint8_t* out, int width, int height, std::string& error) {
    const size_t stride = static_cast<size_t>(width) * C + 1;
    const size_t pitch = static_cast<size_t>(width) * 4;
    // Stands in for the row above the first one.
    const std::vector<uint8_t> zeros(pitch, 0);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = src + stride * y;
        const uint8_t filter = row[0];
        uint8_t* dst = out + pitch * y;
        const uint8_t* prev = y > 0 ? out + pitch * (y - 1) : zeros.data();
        // Checked before the byte indexes a five-entry table. Rows already unpacked stay in the
        // output on failure.
        if (filter > 4) {
            error = "png: unknown row filter " + std::to_string(filter);
            return false;
        }
        if constexpr (C == 4) {
            // The filter is chosen once a row, which keeps that decision out of the pixel loop.
            constexpr void (*kRows[5])(const uint8_t*, uint8_t*, const uint8_t*, int) = {
                UnfilterRowRgba<0>, UnfilterRowRgba<1>, UnfilterRowRgba<2>, UnfilterRowRgba<3>,
                UnfilterRowRgba<4>};
            kRows[filter](row + 1, dst, prev, width);
        } else {
            constexpr void (*kRows[5])(const uint8_t*, uint8_t*, const uint8_t*, int) = {
                UnfilterRow<C, 0>, UnfilterRow<C, 1>, UnfilterRow<C, 2>, UnfilterRow<C, 3>,
                UnfilterRow<C, 4>};
            kRows[filter](row + 1, dst, prev, width);
        }
        // The row above is no longer needed as RGBA.
        if (C == 3 && y > 0) {
            SwapRedBlue(out + pitch * (y - 1), width);
        }
    }
    if (C == 3) {
        // The last row has no successor to trigger its swap. ReadPngHeader's minimum height of 1
        // keeps the offset in range.
        SwapRedBlue(out + pitch * (height - 1), width);
    }
    return true;
}

// The extra 1 is the filter byte ahead of each row: 2 x 2 RGB takes (2 * 3 + 1) * 2 = 14 bytes.
size_t FilteredBytes(const PngHeader& h) {
    return (static_cast<size_t>(h.width) * h.channels + 1) * h.height;
}

}  // namespace

// RGBA needs the filtered size, one byte a row more than the picture: 18 against 16 for 2 x 2. For
// RGB the picture is at least as large, 16 against 14.
size_t PngHeader::ScratchBytes() const {
    return std::max(PictureBytes(), FilteredBytes(*this));
}

std::optional<PngHeader> ReadPngHeader(std::span<const uint8_t> file, std::string& error) {
    // Signature (8), chunk length and type (8), header data (13) and checksum (4) make 33, so the
    // fixed offsets below stay inside the file.
    if (file.size() < 33 || std::memcmp(file.data(), kSignature, 8) != 0) {
        error = "png: not a PNG file";
        return std::nullopt;
    }
    const uint8_t* ihdr = file.data() + 8;
    if (Be32(ihdr) != 13 || std::memcmp(ihdr + 4, "IHDR", 4) != 0) {
        error = "png: no header chunk";
        return std::nullopt;
    }
    const uint8_t* d = ihdr + 8;
    PngHeader h;
    const uint32_t w = Be32(d), hh = Be32(d + 4);
    const int depth = d[8], colour = d[9], compression = d[10], filter = d[11], interlace = d[12];
    // Tested while unsigned, so a huge stored value cannot turn negative in the narrowing to int.
    if (w == 0 || hh == 0 || w > 16384 || hh > 16384) {
        error = "png: picture size out of range";
        return std::nullopt;
    }
    if (depth != 8 || (colour != 2 && colour != 6) || compression != 0 || filter != 0 ||
        interlace != 0) {
        error = "png: kind not handled here";
        return std::nullopt;
    }
    h.width = static_cast<int>(w);
    h.height = static_cast<int>(hh);
    h.channels = colour == 6 ? 4 : 3;
    return h;
}

bool DecodePng(std::span<const uint8_t> file, const PngHeader& header, uint8_t* out,
               size_t outBytes, std::string& error) {
    const size_t filtered = FilteredBytes(header);
    const size_t scratch = header.ScratchBytes();
    if (outBytes < scratch) {
        error = "png: output too small";
        return false;
    }
    // The compressed stream, joined from its chunks (usually one or a few).
    std::span<const uint8_t> stream;
    std::vector<uint8_t> joined;
    int parts = 0;
    size_t pos = 8;
    bool ended = false;
    while (pos + 12 <= file.size()) {
        const uint32_t len = Be32(file.data() + pos);
        const uint8_t* type = file.data() + pos + 4;
        // The loop condition guarantees pos + 12 fits in the file, so this subtraction cannot
        // wrap.
        if (len > file.size() - pos - 12) {
            error = "png: chunk runs past the end of the file";
            return false;
        }
        const uint8_t* data = file.data() + pos + 8;
        if (std::memcmp(type, "IDAT", 4) == 0) {
            if (parts == 0) {
                // A lone chunk is used where it lies in the file; only a second one causes a copy
                // into joined.
                stream = std::span<const uint8_t>(data, len);
            } else {
                if (parts == 1) {
                    joined.assign(stream.begin(), stream.end());
                }
                joined.insert(joined.end(), data, data + len);
                // Taken anew after each insert, which may have moved the vector's storage.
                stream = joined;
            }
            ++parts;
        } else if (std::memcmp(type, "tRNS", 4) == 0 || std::memcmp(type, "PLTE", 4) == 0) {
            error = "png: kind not handled here";
            return false;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            ended = true;
            break;
        }
        pos += 12 + len;
    }
    if (parts == 0 || !ended) {
        error = "png: no picture data";
        return false;
    }
    // Inflate into the end of the buffer, then unpack forwards: each output row ends before
    // the next input row begins.
    uint8_t* src = out + (scratch - filtered);
    std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> inflater(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (!inflater) {
        error = "png: out of memory";
        return false;
    }
    size_t produced = 0;
    const libdeflate_result r = libdeflate_zlib_decompress(inflater.get(), stream.data(),
                                                           stream.size(), src, filtered, &produced);
    // Given a place for the count, libdeflate also accepts a stream that yields too little, so the
    // length is compared as well.
    if (r != LIBDEFLATE_SUCCESS || produced != filtered) {
        error = "png: corrupt picture data";
        return false;
    }
    return header.channels == 4 ? Unfilter<4>(src, out, header.width, header.height, error)
                                : Unfilter<3>(src, out, header.width, header.height, error);
}

}  // namespace bz
