#include "engine/render/TextCache.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <spdlog/spdlog.h>

#include <filesystem>

#include "engine/Assets.h"

namespace bz {
namespace {

std::string& DefaultFont() {
    static std::string font = "Fonts/Comfortaa-Bold";
    return font;
}

constexpr const char* kSystemFallback = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

}  // namespace

std::string TextStyleKey::Encode() const {
    std::string key;
    key.reserve(text.size() + font.size() + 32);
    key += text;
    key += '\x1f';
    key += font;
    key += '\x1f';
    key += std::to_string(size) + ',' + std::to_string(static_cast<int>(style)) + ',' +
           std::to_string(wrapWidth) + ',' + std::to_string(align) + ',' +
           std::to_string(fitHeight) + ',' + std::to_string(minSize) + (richText ? ",r" : ",p");
    return key;
}

std::string StripRichText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<') {
            const size_t close = text.find('>', i);
            if (close != std::string_view::npos) {
                i = close;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

void TextCache::SetDefaultFont(std::string path) {
    DefaultFont() = std::move(path);
}

std::string TextCache::ResolveFontFile(std::string_view font) {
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
    return kSystemFallback;
}

TextCache::TextCache(SDL_Renderer* renderer) : renderer_(renderer) {
    if (!TTF_WasInit() && TTF_Init() != 0) {
        spdlog::error("text: TTF_Init failed: {}", TTF_GetError());
    }
}

TextCache::~TextCache() {
    Clear();
    for (auto& [key, font] : fonts_) {
        TTF_CloseFont(font);
    }
    fonts_.clear();
}

void TextCache::Clear() {
    for (auto& [key, e] : entries_) {
        if (e.raster.texture) {
            SDL_DestroyTexture(e.raster.texture);
        }
    }
    entries_.clear();
}

TTF_Font* TextCache::Font(const std::string& file, int size) {
    const auto key = std::make_pair(file, size);
    if (auto it = fonts_.find(key); it != fonts_.end()) {
        return it->second;
    }
    TTF_Font* font = TTF_OpenFont(file.c_str(), size);
    if (!font) {
        spdlog::warn("text: cannot open font {}: {}", file, TTF_GetError());
        if (file != kSystemFallback) {
            font = TTF_OpenFont(kSystemFallback, size);
        }
    }
    fonts_.emplace(key, font);
    return font;
}

const TextRaster& TextCache::Get(const TextStyleKey& key) {
    const std::string encoded = key.Encode();
    auto it = entries_.find(encoded);
    if (it != entries_.end()) {
        ++hits_;
        it->second.lastUsed = frame_;
        return it->second.raster;
    }
    Entry e;
    e.raster = Rasterise(key);
    e.lastUsed = frame_;
    ++rasterised_;
    return entries_.emplace(encoded, e).first->second.raster;
}

TextRaster TextCache::Rasterise(const TextStyleKey& key) {
    TextRaster raster;
    const std::string text = key.richText ? StripRichText(key.text) : key.text;
    if (text.empty()) {
        return raster;
    }
    const std::string file = ResolveFontFile(key.font);
    int size = std::max(1, key.size);
    SDL_Surface* surface = nullptr;
    for (;;) {
        TTF_Font* font = Font(file, size);
        if (!font) {
            return raster;
        }
        int style = TTF_STYLE_NORMAL;
        if (key.style == FontStyle::Bold || key.style == FontStyle::BoldItalic) {
            style |= TTF_STYLE_BOLD;
        }
        if (key.style == FontStyle::Italic || key.style == FontStyle::BoldItalic) {
            style |= TTF_STYLE_ITALIC;
        }
        if (TTF_GetFontStyle(font) != style) {
            TTF_SetFontStyle(font, style);
        }
        TTF_SetFontWrappedAlign(font, key.align == 0   ? TTF_WRAPPED_ALIGN_LEFT
                                      : key.align == 2 ? TTF_WRAPPED_ALIGN_RIGHT
                                                       : TTF_WRAPPED_ALIGN_CENTER);
        const SDL_Color white{255, 255, 255, 255};
        surface = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), white,
                                                 static_cast<Uint32>(std::max(0, key.wrapWidth)));
        if (!surface) {
            spdlog::warn("text: cannot render \"{}\": {}", text, TTF_GetError());
            return raster;
        }
        const bool fits =
            key.fitHeight <= 0 ||
            (surface->h <= key.fitHeight && (key.wrapWidth <= 0 || surface->w <= key.wrapWidth));
        if (fits || size <= std::max(1, key.minSize)) {
            break;
        }
        SDL_FreeSurface(surface);
        surface = nullptr;
        size = std::max(std::max(1, key.minSize), size - std::max(1, size / 12));
    }
    raster.texture = SDL_CreateTextureFromSurface(renderer_, surface);
    raster.width = surface->w;
    raster.height = surface->h;
    raster.size = size;
    SDL_FreeSurface(surface);
    if (raster.texture) {
        SDL_SetTextureBlendMode(raster.texture, SDL_BLENDMODE_BLEND);
    }
    return raster;
}

void TextCache::EndFrame(int frames) {
    ++frame_;
    if (frame_ % 60 != 0) {
        return;
    }
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (frame_ - it->second.lastUsed > frames) {
            if (it->second.raster.texture) {
                SDL_DestroyTexture(it->second.raster.texture);
            }
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace bz
