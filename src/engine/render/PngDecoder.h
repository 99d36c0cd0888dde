// A fast decoder for the PNGs our atlases are: 8-bit RGB or RGBA, not interlaced. It writes
// ARGB8888 rows straight into the caller's memory (a locked texture), with no extra copy of the
// picture; anything else is left to SDL_image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace bz {

struct PngHeader final {
    int width = 0;
    int height = 0;
    int channels = 0;  // 3 (RGB) or 4 (RGBA)

    // Bytes of ARGB8888 pixels, pitch 4 x width.
    size_t PictureBytes() const { return static_cast<size_t>(width) * 4 * height; }
    // Bytes Decode needs at `out`: the picture, or a little more when the inflated rows are
    // larger (they are unpacked in place).
    size_t ScratchBytes() const;
};

// The header when the file is a PNG this decoder handles; nullopt with the reason otherwise
// (corrupt, or a kind such as palette or 16-bit that it leaves to SDL_image).
std::optional<PngHeader> ReadPngHeader(std::span<const uint8_t> file, std::string& error);

// Decodes into `out` (at least header.ScratchBytes() bytes); the picture is the first
// PictureBytes() bytes, rows top first. False with the reason on corrupt data.
bool DecodePng(std::span<const uint8_t> file, const PngHeader& header, uint8_t* out,
               size_t outBytes, std::string& error);

}  // namespace bz
