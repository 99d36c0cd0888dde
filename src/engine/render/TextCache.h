// Fonts (SDL_ttf) and rasterised texts: a text whose content and style did not change is drawn
// from its cached texture, never rasterised again.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/Ui.h"

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace bz {

// Everything that changes the pixels of a rasterised text (colour does not: it tints).
struct TextStyleKey final {
    std::string text;
    std::string font;
    int size = 40;
    FontStyle style = FontStyle::Normal;
    int wrapWidth = 0;  // 0: lines break only at newlines
    int align = 1;      // 0 left, 1 centre, 2 right (of the lines inside the block)
    int fitHeight = 0;  // best fit: the block must fit this height (and wrapWidth)
    int minSize = 10;
    bool richText = false;

    std::string Encode() const;
};

struct TextRaster final {
    SDL_Texture* texture = nullptr;  // white glyphs; null for an empty text
    int width = 0;
    int height = 0;
    int size = 0;  // font size used (best fit may shrink it)
};

class TextCache final {
public:
    explicit TextCache(SDL_Renderer* renderer);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // The raster for this key, made on first use.
    const TextRaster& Get(const TextStyleKey& key);
    // Frees rasters not used for `frames` calls of EndFrame.
    void EndFrame(int frames = 600);
    void Clear();

    // Counters for tests and the benchmark.
    int64_t Rasterised() const { return rasterised_; }
    int64_t Hits() const { return hits_; }
    size_t Size() const { return entries_.size(); }

    // Font file of an asset path ("Fonts/Comfortaa-Bold"); empty: the default font.
    static std::string ResolveFontFile(std::string_view font);
    static void SetDefaultFont(std::string path);

private:
    struct Entry {
        TextRaster raster;
        int64_t lastUsed = 0;
    };
    TTF_Font* Font(const std::string& file, int size);
    TextRaster Rasterise(const TextStyleKey& key);

    SDL_Renderer* renderer_;
    std::unordered_map<std::string, Entry> entries_;
    std::map<std::pair<std::string, int>, TTF_Font*> fonts_;
    int64_t frame_ = 0;
    int64_t rasterised_ = 0;
    int64_t hits_ = 0;
};

// Removes <tags> of rich text ("<color=#ff0000>5</color>" -> "5").
std::string StripRichText(std::string_view text);

}  // namespace bz
