// Fonts (SDL_ttf) and rasterised texts: a text whose content and style did not change is drawn
// from its cached texture, never rasterised again; outline and shadow are composed into that
// texture once, so a text is always one untinted copy on screen.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/RectTransform.h"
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
    int fitWidth = 0;   // best fit: and this width, for a text that does not wrap
    int minSize = 10;
    bool richText = false;

    std::string Encode() const;
    // The key a text drawn in its local rect uses (the renderer and layout checks agree).
    static TextStyleKey For(const Text& text, const Rect& rect);
};

struct TextRaster final {
    SDL_Texture* texture = nullptr;  // white glyphs; null for an empty text
    int width = 0;
    int height = 0;
    int size = 0;  // font size used (best fit may shrink it)
};

// How the glyphs are coloured: the fill, and an outline and a drop shadow when enabled. Offsets
// are in raster pixels with y up, as in the UI.
struct TextLook final {
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    TextEffect outline;
    TextEffect shadow;
};

// A text ready to draw as one quad.
struct TextImage final {
    SDL_Texture* texture = nullptr;  // null for an empty text
    int width = 0;                   // of the texture, fill glyphs plus the effects' margins
    int height = 0;
    int fillX = 0;  // top left of the fill glyphs in the texture (pixels, y down)
    int fillY = 0;
    int fillWidth = 0;  // size of the fill glyphs (the raster)
    int fillHeight = 0;
    // True: white glyphs, to be tinted with the look's colour. False: the colours are in the
    // pixels and only the group alpha applies.
    bool tint = false;
};

class TextCache final {
public:
    explicit TextCache(SDL_Renderer* renderer);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // The raster for this key, made on first use.
    const TextRaster& Get(const TextStyleKey& key);
    // The text with its look: a plain text is its white raster (tinted when drawn); a text with
    // outline or shadow is composed with its colours once per look. A few looks per text are
    // kept, so a colour tween recomposes (no font work) instead of piling up textures.
    const TextImage& Compose(const TextStyleKey& key, const TextLook& look);
    // Frees rasters not used for `frames` calls of EndFrame.
    void EndFrame(int frames = 600);
    void Clear();

    // Counters for tests and the benchmark.
    int64_t Rasterised() const { return rasterised_; }
    int64_t Hits() const { return hits_; }
    int64_t Composed() const { return composed_; }
    size_t Size() const { return entries_.size(); }

    // Font file of an asset path ("Fonts/Comfortaa-Bold"); empty: the default font.
    static std::string ResolveFontFile(std::string_view font);
    static void SetDefaultFont(std::string path);

private:
    // Everything of a look that changes the composed pixels, in 8-bit colours and whole pixels.
    struct LookKey {
        std::array<uint8_t, 12> colors{};
        std::array<int, 4> offsets{};  // outline x, y; shadow x, y (y down)
        bool outline = false;
        bool shadow = false;
        bool operator==(const LookKey&) const = default;
    };
    struct Variant {
        LookKey look;
        TextImage image;
        int64_t lastUsed = -1;
    };
    static constexpr size_t kVariants = 4;
    struct Entry {
        TextRaster raster;          // texture made on first plain use
        std::vector<uint8_t> mask;  // glyph coverage, width x height
        std::array<Variant, kVariants> variants;
        int64_t lastUsed = 0;
    };
    Entry& Find(const TextStyleKey& key);
    TTF_Font* Font(const std::string& file, int size);
    void Rasterise(const TextStyleKey& key, Entry& e);
    SDL_Texture* WhiteTexture(Entry& e);
    void ComposeInto(const Entry& e, const LookKey& look, Variant& v);
    static void Release(Entry& e);
    static Variant& Oldest(Entry& e);

    SDL_Renderer* renderer_;
    std::unordered_map<std::string, Entry> entries_;
    std::map<std::pair<std::string, int>, TTF_Font*> fonts_;
    int64_t frame_ = 0;
    int64_t rasterised_ = 0;
    int64_t hits_ = 0;
    int64_t composed_ = 0;
    int64_t useCounter_ = 0;
};

// Removes <tags> of rich text ("<color=#ff0000>5</color>" -> "5").
std::string StripRichText(std::string_view text);

}  // namespace bz
