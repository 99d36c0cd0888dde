/*
 * Renders each text once into an 8-bit coverage mask and makes textures from that mask on demand.
 * Find looks an entry up by its encoded style and calls Rasterise on a miss; Get returns the white
 * texture, and Compose returns one of the entry's look variants. Plain looks share the white
 * texture and are tinted, while outlined or shadowed ones get their own from ComposeInto. frame_
 * ages whole entries for EndFrame, and useCounter_ orders the variants within one. The cache owns
 * its textures, so pointers do not outlive EndFrame, Clear or the reuse of a variant.
 */
#include "engine/render/TextCache.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/Assets.h"
#include "engine/render/DrawList.h"

namespace bz {
namespace {

// Built on first use, so the default can be set before any TextCache exists; all caches share it.
std::string& DefaultFont() {
    static std::string font = "Fonts/Comfortaa-Bold";
    return font;
}

constexpr const char* kSystemFallback = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

}  // namespace

// Whatever changes the rendered mask has to be part of this key, or two styles would share one
// entry. The separators keep text and font apart: "ab" with "c" differs from "a" with "bc". Colour
// is left out because the mask holds coverage only.
std::string TextStyleKey::Encode() const {
    std::string key;
    key.reserve(text.size() + font.size() + 32);
    key += text;
    key += '\x1f';
    key += font;
    key += '\x1f';
    key += std::to_string(size) + ',' + std::to_string(static_cast<int>(style)) + ',' +
           std::to_string(wrapWidth) + ',' + std::to_string(align) + ',' +
           std::to_string(fitHeight) + ',' + std::to_string(fitWidth) + ',' +
           std::to_string(minSize) + (richText ? ",r" : ",p");
    return key;
}

TextStyleKey TextStyleKey::For(const Text& text, const Rect& rect) {
    TextStyleKey key;
    key.text = text.text;
    key.font = text.font;
    key.size = text.fontSize;
    key.style = text.fontStyle;
    // 0 means no wrapping, so a wrapped text in a rect narrower than one pixel gets 1 instead.
    key.wrapWidth = text.wrap ? std::max(1, static_cast<int>(rect.size.x)) : 0;
    // The remainder is the horizontal position as Rasterise reads it: 0 left, 1 centre, 2 right. A
    // value of 4 gives 1, centre.
    key.align = static_cast<int>(text.alignment) % 3;
    key.fitHeight = text.bestFit ? static_cast<int>(rect.size.y) : 0;
    // A long number on one line shrinks to its rect's width too.
    key.fitWidth = text.bestFit && !text.wrap ? static_cast<int>(rect.size.x) : 0;
    key.minSize = text.minSize;
    key.richText = text.richText;
    return key;
}

// Drops everything from a '<' to the next '>' without checking the tag. A '<' with no '>' after it
// is kept, so "<b>Hi</b> 1<2" becomes "Hi 1<2".
std::string StripRichText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<') {
            const size_t close = text.find('>', i);
            if (close != std::string_view::npos) {
                // The loop's own increment then steps past the '>'.
                i = close;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Affects fonts resolved from now on; entries already rasterised keep their old look until they
// are dropped.
void TextCache::SetDefaultFont(std::string path) {
    DefaultFont() = std::move(path);
}

std::string TextCache::ResolveFontFile(std::string_view font) {
    // Tries the requested font, then the default, each as .ttf before .otf. An empty name goes
    // straight to the default.
    for (std::string_view name : {font, std::string_view(DefaultFont())}) {
        if (name.empty()) {
            continue;
        }
        if (auto file = Assets::Resolve(name, ".ttf"); file && std::filesystem::exists(*file)) {
            return file->string();
        }
        if (auto file = Assets::Resolve(name, ".otf"); file && std::filesystem::exists(*file)) {
            return file->string();
        }
    }
    // Returned without checking that it exists; Font deals with a file that does not open.
    return kSystemFallback;
}

TextCache::TextCache(SDL_Renderer* renderer) : renderer_(renderer) {
    if (!TTF_WasInit() && TTF_Init() != 0) {
        spdlog::error("text: TTF_Init failed: {}", TTF_GetError());
    }
}

// Fonts are closed only here: Clear drops the textures but keeps the opened fonts for the next
// texts.
TextCache::~TextCache() {
    Clear();
    for (auto& [key, font] : fonts_) {
        TTF_CloseFont(font);
    }
    fonts_.clear();
}

// Frees the entry's textures and empties its slots, but leaves the mask; both callers discard the
// entry right after.
void TextCache::Release(Entry& e) {
    if (e.raster.texture) {
        SDL_DestroyTexture(e.raster.texture);
        e.raster.texture = nullptr;
    }
    for (Variant& v : e.variants) {
        if (v.image.texture && !v.image.tint) {  // a tinted look shows the raster's texture
            SDL_DestroyTexture(v.image.texture);
        }
        v = Variant{};
    }
}

// A free slot, else the look used longest ago.
TextCache::Variant& TextCache::Oldest(Entry& e) {
    Variant* slot = &e.variants[0];
    for (Variant& v : e.variants) {
        // A free slot has a negative lastUsed, below that of any used one, so free slots are taken
        // first.
        if (v.lastUsed < slot->lastUsed) {
            slot = &v;
        }
    }
    return *slot;
}

void TextCache::Clear() {
    for (auto& [key, e] : entries_) {
        Release(e);
    }
    entries_.clear();
}

// One font is opened per file and size. The outcome is stored under the requested file even if it
// is the fallback or null, so a bad font is tried and logged once per size.
TTF_Font* TextCache::Font(const std::string& file, int size) {
    const auto key = std::make_pair(file, size);
    if (auto it = fonts_.find(key); it != fonts_.end()) {
        return it->second;
    }
    TTF_Font* font = TTF_OpenFont(file.c_str(), size);
    if (!font) {
        spdlog::warn("text: cannot open font {}: {}", file, TTF_GetError());
        // If the fallback itself failed, opening it again would be pointless.
        if (file != kSystemFallback) {
            font = TTF_OpenFont(kSystemFallback, size);
        }
    }
    fonts_.emplace(key, font);
    return font;
}

TextCache::Entry& TextCache::Find(const TextStyleKey& key) {
    const std::string encoded = key.Encode();
    auto it = entries_.find(encoded);
    if (it != entries_.end()) {
        ++hits_;
        it->second.lastUsed = frame_;
        return it->second;
    }
    // The entry stays even if rasterising fails. Its empty mask means "nothing to draw", and the
    // text is not tried again until the entry has aged out.
    Entry& e = entries_[encoded];
    Rasterise(key, e);
    e.lastUsed = frame_;
    ++rasterised_;
    return e;
}

// The raster's texture is null for an empty text or one that could not be rendered.
const TextRaster& TextCache::Get(const TextStyleKey& key) {
    Entry& e = Find(key);
    WhiteTexture(e);
    return e.raster;
}

SDL_Texture* TextCache::WhiteTexture(Entry& e) {
    if (e.raster.texture || e.mask.empty()) {
        return e.raster.texture;
    }
    std::vector<Uint32> pixels(e.mask.size());
    for (size_t i = 0; i < pixels.size(); ++i) {
        // Coverage goes into alpha over pure white, so a mask value of 128 gives 0x80ffffff and a
        // colour tint produces exactly the text's colour.
        pixels[i] = (static_cast<Uint32>(e.mask[i]) << 24) | 0x00ffffffu;
    }
    SDL_Texture* tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STATIC, e.raster.width, e.raster.height);
    if (!tex) {
        spdlog::warn("text: no texture: {}", SDL_GetError());
        return nullptr;
    }
    SDL_UpdateTexture(tex, nullptr, pixels.data(), e.raster.width * 4);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    e.raster.texture = tex;
    return tex;
}

// The returned reference points into a variant slot, so a later Compose of the same text with
// other looks may overwrite it.
const TextImage& TextCache::Compose(const TextStyleKey& key, const TextLook& look) {
    static const TextImage kEmpty;
    Entry& e = Find(key);
    if (e.mask.empty()) {
        return kEmpty;
    }
    // Advances per call, not per frame, so looks used within the same frame can still be ordered
    // by age.
    ++useCounter_;
    if (!look.outline.enabled && !look.shadow.enabled) {
        // Plain texts stay white and take their colour as a tint, so colour tweens cost nothing.
        Variant* slot = nullptr;
        for (Variant& v : e.variants) {
            if (v.lastUsed >= 0 && v.image.tint) {
                slot = &v;
                break;
            }
        }
        if (!slot) {
            slot = &Oldest(e);
            // The slot may hold a composed look, which owns its texture and has to free it before
            // being overwritten.
            if (slot->image.texture && !slot->image.tint) {
                SDL_DestroyTexture(slot->image.texture);
            }
            *slot = Variant{};
            slot->image.texture = WhiteTexture(e);
            slot->image.width = e.raster.width;
            slot->image.height = e.raster.height;
            slot->image.fillWidth = e.raster.width;
            slot->image.fillHeight = e.raster.height;
            slot->image.tint = true;
        }
        slot->lastUsed = useCounter_;
        return slot->image;
    }
    // Clamps and rounds to 8 bits (0.5 gives 128), so colour changes too small to show do not
    // cause a new composition.
    auto channel = [](float c) {
        return static_cast<uint8_t>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f);
    };
    LookKey lk;
    const Color* colors[3] = {&look.color, &look.outline.color, &look.shadow.color};
    for (int i = 0; i < 3; ++i) {
        lk.colors[i * 4 + 0] = channel(colors[i]->r);
        lk.colors[i * 4 + 1] = channel(colors[i]->g);
        lk.colors[i * 4 + 2] = channel(colors[i]->b);
        lk.colors[i * 4 + 3] = channel(colors[i]->a);
    }
    lk.outline = look.outline.enabled;
    lk.shadow = look.shadow.enabled;
    if (lk.outline) {
        // The outline goes to both sides, so only the size of the distance counts. The cap of 64
        // pixels limits how far the composed picture can grow.
        lk.offsets[0] =
            static_cast<int>(std::lround(std::min(64.0f, std::abs(look.outline.distance.x))));
        lk.offsets[1] =
            static_cast<int>(std::lround(std::min(64.0f, std::abs(look.outline.distance.y))));
    }
    if (lk.shadow) {
        lk.offsets[2] =
            static_cast<int>(std::lround(std::clamp(look.shadow.distance.x, -64.0f, 64.0f)));
        // The sign flips because positive y points up in the layout and down in the bitmap: a
        // distance of -2 moves the shadow 2 rows down.
        lk.offsets[3] =
            static_cast<int>(std::lround(std::clamp(-look.shadow.distance.y, -64.0f, 64.0f)));
    }
    for (Variant& v : e.variants) {
        // Tinted slots are skipped because their look is not filled in.
        if (v.lastUsed >= 0 && !v.image.tint && v.look == lk) {
            v.lastUsed = useCounter_;
            return v.image;
        }
    }
    Variant* slot = &Oldest(e);
    // ComposeInto updates or destroys whatever texture the slot holds, so a borrowed one has to be
    // let go first.
    if (slot->image.tint) {
        slot->image = TextImage{};  // the white texture belongs to the raster
    }
    ComposeInto(e, lk, *slot);
    slot->look = lk;
    slot->lastUsed = useCounter_;
    ++composed_;
    return slot->image;
}

// Layers the shadow, the eight outline copies and the fill over each other once, as they would
// be blended on screen, so that drawing is a single copy.
void TextCache::ComposeInto(const Entry& e, const LookKey& look, Variant& v) {
    const int w = e.raster.width, h = e.raster.height;
    const int ox = look.outline ? look.offsets[0] : 0, oy = look.outline ? look.offsets[1] : 0;
    const int sx = look.shadow ? look.offsets[2] : 0, sy = look.shadow ? look.offsets[3] : 0;
    // Each margin fits the larger of outline and shadow on that side. With an outline of 2 and a
    // shadow 3 to the right, left is 2 and right is 3, so a 50-pixel text needs 55.
    const int left = std::max(ox, -sx), right = std::max(ox, sx);
    const int top = std::max(oy, -sy), bottom = std::max(oy, sy);
    const int cw = w + left + right, ch = h + top + bottom;
    // Premultiplied colour and alpha per pixel.
    std::vector<float> buf(static_cast<size_t>(cw) * ch * 4, 0.0f);
    auto layer = [&](int dx, int dy, const uint8_t* color) {
        const float cr = color[0] / 255.0f, cg = color[1] / 255.0f, cb = color[2] / 255.0f;
        // Divided by 255 twice, once for the colour's alpha and once for the mask value it is
        // multiplied with, so full coverage at full alpha gives 1.
        const float ca = color[3] / 255.0f / 255.0f;
        if (ca <= 0.0f) {
            return;
        }
        for (int y = 0; y < h; ++y) {
            const uint8_t* m = e.mask.data() + static_cast<size_t>(y) * w;
            // The margins are at least as large as any shift, so a shifted row stays inside the
            // canvas.
            float* out = buf.data() + (static_cast<size_t>(y + top + dy) * cw + left + dx) * 4;
            for (int x = 0; x < w; ++x, out += 4) {
                if (m[x] == 0) {
                    continue;
                }
                // Source-over blending on premultiplied values: coverage 0.5 over an existing
                // alpha of 0.5 gives 0.5 + 0.25 = 0.75.
                const float a = m[x] * ca, keep = 1.0f - a;
                out[0] = cr * a + out[0] * keep;
                out[1] = cg * a + out[1] * keep;
                out[2] = cb * a + out[2] * keep;
                out[3] = a + out[3] * keep;
            }
        }
    };
    if (look.shadow) {
        layer(sx, sy, &look.colors[8]);
    }
    // With both offsets zero the eight copies would land exactly on the fill's own pixels, so they
    // are skipped.
    if (look.outline && (ox != 0 || oy != 0)) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (dx != 0 || dy != 0) {
                    layer(dx * ox, dy * oy, &look.colors[4]);
                }
            }
        }
    }
    layer(0, 0, &look.colors[0]);
    std::vector<Uint32> pixels(static_cast<size_t>(cw) * ch);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const float* p = &buf[i * 4];
        const float a = p[3];
        // Nothing was drawn here, and dividing by this alpha below would be a division by zero.
        if (a <= 0.0f) {
            pixels[i] = 0;
            continue;
        }
        // Undoes the premultiplication, since SDL's blend mode multiplies by alpha itself. A
        // stored 0.25 at alpha 0.5 becomes 0.5, written as 128.
        auto c = [a](float premultiplied) {
            return static_cast<Uint32>(std::clamp(premultiplied / a, 0.0f, 1.0f) * 255.0f + 0.5f);
        };
        const Uint32 alpha = static_cast<Uint32>(std::clamp(a, 0.0f, 1.0f) * 255.0f + 0.5f);
        pixels[i] = (alpha << 24) | (c(p[0]) << 16) | (c(p[1]) << 8) | c(p[2]);
    }
    // A reused slot keeps its texture when the size matches and only gets new pixels.
    if (v.image.texture && (v.image.width != cw || v.image.height != ch)) {
        SDL_DestroyTexture(v.image.texture);
        v.image.texture = nullptr;
    }
    if (!v.image.texture) {
        v.image.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                            SDL_TEXTUREACCESS_STATIC, cw, ch);
        if (!v.image.texture) {
            spdlog::warn("text: no texture: {}", SDL_GetError());
            v.image = TextImage{};
            return;
        }
        SDL_SetTextureBlendMode(v.image.texture, SDL_BLENDMODE_BLEND);
    }
    SDL_UpdateTexture(v.image.texture, nullptr, pixels.data(), cw * 4);
    TextureChanged(v.image.texture);  // a frame drawn from its old look is out of date
    v.image.width = cw;
    v.image.height = ch;
    // Where the fill lies within the canvas; the outline and shadow margins are around it.
    v.image.fillX = left;
    v.image.fillY = top;
    v.image.fillWidth = w;
    v.image.fillHeight = h;
    v.image.tint = false;
}

// On an empty text or a failure it returns with the mask still empty, which the callers read as
// nothing to draw.
void TextCache::Rasterise(const TextStyleKey& key, Entry& e) {
    TextRaster& raster = e.raster;
    const std::string text = key.richText ? StripRichText(key.text) : key.text;
    if (text.empty()) {
        return;
    }
    const std::string file = ResolveFontFile(key.font);
    int size = std::max(1, key.size);
    SDL_Surface* surface = nullptr;
    // Best fit works by rendering, measuring and trying again smaller; without best fit the first
    // pass is accepted.
    for (;;) {
        TTF_Font* font = Font(file, size);
        if (!font) {
            return;
        }
        int style = TTF_STYLE_NORMAL;
        if (key.style == FontStyle::Bold || key.style == FontStyle::BoldItalic) {
            style |= TTF_STYLE_BOLD;
        }
        if (key.style == FontStyle::Italic || key.style == FontStyle::BoldItalic) {
            style |= TTF_STYLE_ITALIC;
        }
        // The font object is shared by all styles of this file and size, so the style is set for
        // each text. The check matters because setting it flushes SDL_ttf's cached glyphs.
        if (TTF_GetFontStyle(font) != style) {
            TTF_SetFontStyle(font, style);
        }
        TTF_SetFontWrappedAlign(font, key.align == 0   ? TTF_WRAPPED_ALIGN_LEFT
                                      : key.align == 2 ? TTF_WRAPPED_ALIGN_RIGHT
                                                       : TTF_WRAPPED_ALIGN_CENTER);
        const SDL_Color white{255, 255, 255, 255};
        // A wrap width of 0 breaks lines only at newlines in the text.
        surface = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), white,
                                                 static_cast<Uint32>(std::max(0, key.wrapWidth)));
        if (!surface) {
            spdlog::warn("text: cannot render \"{}\": {}", text, TTF_GetError());
            return;
        }
        // With wrapping, a single word wider than the wrap width can still make the surface too
        // wide, so the width is checked as well as the height.
        const bool fits =
            key.fitHeight <= 0 ||
            (surface->h <= key.fitHeight && (key.wrapWidth <= 0 || surface->w <= key.wrapWidth) &&
             (key.fitWidth <= 0 || surface->w <= key.fitWidth));
        // At the minimum size the text is kept even if it overflows.
        if (fits || size <= std::max(1, key.minSize)) {
            break;
        }
        SDL_FreeSurface(surface);
        surface = nullptr;
        // Shrinks by a twelfth but at least 1, and not below the minimum, so the loop ends. From
        // 40 the sizes go 37, 34, 32, 30.
        size = std::max(std::max(1, key.minSize), size - std::max(1, size / 12));
    }
    SDL_Surface* argb = surface->format->format == SDL_PIXELFORMAT_ARGB8888
                            ? surface
                            : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (argb) {
        raster.width = argb->w;
        raster.height = argb->h;
        raster.size = size;
        e.mask.resize(static_cast<size_t>(argb->w) * argb->h);
        for (int y = 0; y < argb->h; ++y) {
            // Surface rows may be padded, so they are stepped by pitch, while the mask is packed
            // at exactly the width.
            const auto* row = reinterpret_cast<const Uint32*>(
                static_cast<const Uint8*>(argb->pixels) + static_cast<size_t>(y) * argb->pitch);
            uint8_t* m = e.mask.data() + static_cast<size_t>(y) * argb->w;
            for (int x = 0; x < argb->w; ++x) {
                m[x] = static_cast<uint8_t>(row[x] >> 24);
            }
        }
        // `argb` may be `surface` itself, which is freed once below.
        if (argb != surface) {
            SDL_FreeSurface(argb);
        }
    }
    SDL_FreeSurface(surface);
}

// Sweeps on every 60th call only, so an entry can outlive `frames` by up to 59. With `frames` at
// 100, an entry last used at frame 10 is kept at 60 (age 50) and dropped at 120 (age 110).
void TextCache::EndFrame(int frames) {
    ++frame_;
    if (frame_ % 60 != 0) {
        return;
    }
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (frame_ - it->second.lastUsed > frames) {
            Release(it->second);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace bz
