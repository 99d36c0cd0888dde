/*
 * Turns sprite references into a texture plus a rectangle, loading atlas pages on first use.
 * Resolve chooses an atlas path and Load reads its index and finds the picture; StartDecode hands
 * the decoding to a worker, and FinishLoads waits for the workers and installs the results in
 * pages_. Workers touch only the file and the memory they are given, while the renderer is used on
 * the calling thread. Pictures that StartDecode refuses go through SDL_image and AddImage instead.
 */
#include "engine/render/SpriteCache.h"

#include <SDL.h>
#include <SDL_image.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <future>
#include <limits>
#include <mutex>

#ifdef __linux__
#include <sys/mman.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#endif

#include "engine/Assets.h"
#include "engine/render/PngDecoder.h"
#include "engine/render/WorldRenderers.h"

namespace bz {

// A picture decoding on a worker thread, straight into the memory it ends up in: a locked
// streaming texture on the software renderer, else a buffer uploaded when done.
struct SpriteCache::PendingLoad {
    // Key into pages_, by which FinishLoads finds the page again.
    std::string atlasPath;
    PngHeader header;
    SDL_Texture* texture = nullptr;  // locked while the worker writes (software renderer)
    // Rows in the texture, which on the software renderer can exceed the picture's own height.
    int textureHeight = 0;
    std::unique_ptr<uint8_t[]> buffer;
    // As the last member it is destroyed first, and a future from std::async waits for its task,
    // so the buffer outlives the worker writing to it.
    std::future<std::string> done;  // empty text on success, else the reason
};

namespace {

// Reads at most `limit` bytes from the start. An empty file gives an empty vector, while a file
// that cannot be opened or read gives nullopt.
std::optional<std::vector<uint8_t>> ReadFile(const std::filesystem::path& file, size_t limit) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    const size_t want = size > 0 ? std::min(static_cast<size_t>(size), limit) : 0;
    bytes.resize(want);
    if (want > 0 &&
        !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(want))) {
        return std::nullopt;
    }
    return bytes;
}

// The software renderer zero-fills every new texture on the main thread, and touching a fresh
// 20 MB atlas in 4 KB pages costs ~15 ms; in 2 MB pages it is a few. So SDL's big allocations
// are marked for huge pages; everything else goes to the allocator SDL had.
SDL_malloc_func gSdlMalloc = nullptr;

void* MallocPreferringHugePages(size_t bytes) {
    void* p = gSdlMalloc(bytes);
#ifdef __linux__
    constexpr uintptr_t kHuge = uintptr_t{2} << 20;
    // From 4 MB up, a block holds at least one whole aligned 2 MB page wherever it starts.
    if (p && bytes >= 2 * kHuge) {
        // Rounds the start up and the end down to 2 MB boundaries, so only pages wholly inside the
        // block are marked. A 5 MB block starting 1 MB past a boundary spans 1 to 6 MB, and 2 to 6
        // MB is marked.
        const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
        const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(kHuge - 1);
        if (end > begin) {
            // Only a hint: if the kernel declines it, the block works in ordinary pages, so the
            // result is ignored.
            madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
        }
    }
#endif
    return p;
}

// SDL's memory functions are global to the process, hence once for all caches. A second run would
// fetch our own hook as the "old" allocator, and the hook would then call itself without end.
void PreferHugePagesForBigTextures() {
    static std::once_flag once;
    std::call_once(once, [] {
        SDL_calloc_func c = nullptr;
        SDL_realloc_func r = nullptr;
        SDL_free_func f = nullptr;
        // gSdlMalloc has to be filled before the hook goes in, because the hook calls through it
        // from its first allocation.
        SDL_GetMemoryFunctions(&gSdlMalloc, &c, &r, &f);
        // Only the way blocks are obtained changes: blocks already handed out free as before.
        if (gSdlMalloc && SDL_SetMemoryFunctions(MallocPreferringHugePages, c, r, f) != 0) {
            gSdlMalloc = nullptr;
        }
    });
}

}  // namespace

SpriteCache::SpriteCache(SDL_Renderer* renderer) : renderer_(renderer) {
    SDL_RendererInfo info;
    // A failed query counts as not software, which selects the path that uploads from a buffer.
    software_ =
        SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    if (software_) {
        PreferHugePagesForBigTextures();
    }
}

SpriteCache::~SpriteCache() {
    Clear();
}

// Textures handed out earlier are dead after this. warned_ is kept, so a missing sprite is not
// logged a second time after a reload.
void SpriteCache::Clear() {
    // Must come first: workers may still be writing into locked textures, and those reach pages_
    // only through FinishLoads.
    FinishLoads();
    for (auto& [path, page] : pages_) {
        if (page.texture) {
            SDL_DestroyTexture(page.texture);
        }
    }
    pages_.clear();
    nameToAtlas_.clear();
    scannedAll_ = false;
}

// Besides unsupported headers, a failed texture or buffer allocation also returns false, and Load
// then tries SDL_image. The page is marked pending only once the worker has been started.
bool SpriteCache::StartDecode(const std::string& atlasPath, const std::filesystem::path& image,
                              Page& page) {
    // Only the header here: the file itself is read on the worker.
    auto head = ReadFile(image, 64);
    std::string error;
    auto header = head ? ReadPngHeader(*head, error) : std::nullopt;
    if (!header) {
        return false;
    }
    auto job = std::make_unique<PendingLoad>();
    job->atlasPath = atlasPath;
    job->header = *header;
    uint8_t* out = nullptr;
    const size_t bytes = header->ScratchBytes();
    if (software_) {
        // Spare rows below the picture give the in-place decode its room.
        const size_t pitch = static_cast<size_t>(header->width) * 4;
        // Rounds up to whole rows. For a width of 100 the pitch is 400 bytes, so 40,500 scratch
        // bytes need 102 rows; with a 100-row picture that leaves 2 spare.
        job->textureHeight = static_cast<int>((bytes + pitch - 1) / pitch);
        job->texture =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                              header->width, job->textureHeight);
        void* pixels = nullptr;
        int lockedPitch = 0;
        if (!job->texture) {
            return false;
        }
        // The decoder is given no pitch and writes rows tightly packed, so a texture with padded
        // rows cannot be used.
        if (SDL_LockTexture(job->texture, nullptr, &pixels, &lockedPitch) != 0 ||
            static_cast<size_t>(lockedPitch) != pitch) {
            SDL_DestroyTexture(job->texture);
            return false;
        }
        out = static_cast<uint8_t*>(pixels);
    } else {
        // Left uninitialised, and a failed allocation gives null instead of throwing, so the
        // caller can fall back.
        job->buffer.reset(new (std::nothrow) uint8_t[bytes]);
        if (!job->buffer) {
            return false;
        }
        job->textureHeight = header->height;
        out = job->buffer.get();
    }
    // Bytes the worker may write from `out`; on the software renderer this includes the part
    // gained by rounding up to a whole row.
    const size_t room =
        software_ ? static_cast<size_t>(header->width) * 4 * job->textureHeight : bytes;
    // Path and header are copied, since the caller's may be gone by the time the worker runs; the
    // memory behind `out` belongs to the job kept in pending_. launch::async forces a thread of
    // its own, where the default policy could put the work off until get().
    job->done = std::async(std::launch::async, [image, h = *header, out, room]() -> std::string {
        auto file = ReadFile(image, std::numeric_limits<size_t>::max());
        if (!file) {
            return "cannot read " + image.string();
        }
        std::string error;
        if (!DecodePng(*file, h, out, room, error)) {
            return error;
        }
        // The spare rows stay clear, so that filtering at the picture's edge sees nothing.
        std::memset(out + h.PictureBytes(), 0, room - h.PictureBytes());
        // Freed before the trim, which can only hand back memory that is already free.
        file.reset();
#if defined(__GLIBC__)
        // This thread's malloc arena would keep the freed file resident.
        malloc_trim(0);
#endif
        return {};
    });
    // Until FinishLoads the page has no texture; this flag tells Load and Resolve that it is on
    // its way, not failed.
    page.pending = true;
    page.pictureHeight = header->height;
    pending_.push_back(std::move(job));
    return true;
}

// Blocks until every started decode has ended. The result says that there were decodes, not that
// they succeeded.
bool SpriteCache::FinishLoads() {
    if (pending_.empty()) {
        return false;
    }
    for (auto& job : pending_) {
        // Waits for this worker, so it must come before the unlock below: the worker writes into
        // the locked pixels.
        const std::string error = job->done.get();
        Page& page = pages_[job->atlasPath];
        page.pending = false;
        SDL_Texture* tex = job->texture;
        if (tex) {
            SDL_UnlockTexture(tex);
        }
        // Without a locked texture the pixels sit in the job's buffer; the texture is made here
        // because the renderer belongs to this thread.
        if (error.empty() && !tex) {
            tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                    job->header.width, job->header.height);
            if (tex) {
                SDL_UpdateTexture(tex, nullptr, job->buffer.get(), job->header.width * 4);
            }
        }
        // Freed job by job, so the buffers do not all stay around while later textures are
        // created.
        job->buffer.reset();
        if (!error.empty() || !tex) {
            spdlog::warn("atlas {}: {}", job->atlasPath, error.empty() ? SDL_GetError() : error);
            if (tex) {
                SDL_DestroyTexture(tex);
            }
            // The page stays in pages_ without a texture, so later loads return null at once
            // instead of trying the file again.
            continue;
        }
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
        page.texture = tex;
        page.loaded = true;
        if (page.index.sprites.empty()) {
            page.wholeImage = true;
        }
        page.index.width = job->header.width;
        // The full texture height, spare rows included; Resolve passes it on as the texture's
        // size, and pictureHeight keeps the visible part.
        page.index.height = job->textureHeight;
        page.pictureHeight = job->header.height;
    }
    pending_.clear();
#if defined(__GLIBC__)
    // The workers read whole atlas files in their own malloc arenas, which keep the freed
    // megabytes resident: hand them back before the screen's own buffers come.
    malloc_trim(0);
#endif
    return true;
}

// The page entry is created before anything is read and stays after a failure, so a bad path costs
// one attempt and one warning until Clear. Null means either failed or still decoding.
SpriteCache::Page* SpriteCache::Load(const std::string& atlasPath) {
    auto [it, added] = pages_.try_emplace(atlasPath);
    Page& page = it->second;
    if (!added) {
        // A page left pending by a deferring caller is waited for here. `page` stays valid
        // throughout, as std::map does not move its elements.
        if (page.pending && !deferring_) {
            FinishLoads();
        }
        return page.texture ? &page : nullptr;
    }
    page.loaded = true;
    std::filesystem::path image;
    if (auto json = Assets::ReadText(atlasPath, ".json")) {
        std::string error;
        auto index = AtlasIndex::Parse(*json, error);
        if (!index) {
            spdlog::warn("atlas {}: {}", atlasPath, error);
            return nullptr;
        }
        page.index = std::move(*index);
        auto file = Assets::Resolve(atlasPath, ".png");
        if (file && !page.index.image.empty()) {
            // The index's image name replaces the file name but keeps the folder of the resolved
            // .png.
            image = file->parent_path() / page.index.image;
        } else if (file) {
            image = *file;
        }
    } else if (auto file = Assets::Resolve(atlasPath, ".png")) {
        image = *file;
        page.wholeImage = true;
    }
    if (image.empty() || !std::filesystem::exists(image)) {
        spdlog::warn("atlas {}: no picture", atlasPath);
        return nullptr;
    }
    if (StartDecode(atlasPath, image, page)) {
        if (deferring_) {
            return nullptr;
        }
        FinishLoads();
        return page.texture ? &page : nullptr;
    }
    // Kinds the fast decoder leaves alone (palette, 16-bit, interlaced, not PNG).
    SDL_Surface* surface = IMG_Load(image.string().c_str());
    if (!surface) {
        spdlog::warn("atlas {}: {}", atlasPath, IMG_GetError());
        return nullptr;
    }
    if (!AddImage(atlasPath, surface)) {
        SDL_FreeSurface(surface);
        return nullptr;
    }
    SDL_FreeSurface(surface);
    return &pages_[atlasPath];
}

// Reads the surface without taking ownership. Any texture already under this path is destroyed, so
// pointers resolved from it earlier become invalid.
bool SpriteCache::AddImage(const std::string& atlasPath, SDL_Surface* surface) {
    SDL_Texture* tex = nullptr;
    if (software_) {
        // Streaming, so that scaled copies can read the pixels without another copy.
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        if (argb) {
            tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STREAMING, argb->w, argb->h);
            if (tex) {
                SDL_UpdateTexture(tex, nullptr, argb->pixels, argb->pitch);
            }
            SDL_FreeSurface(argb);
        }
    } else {
        tex = SDL_CreateTextureFromSurface(renderer_, surface);
    }
    // Checked before the old texture is touched, so a failure leaves the existing page as it was.
    if (!tex) {
        spdlog::warn("atlas {}: {}", atlasPath, SDL_GetError());
        return false;
    }
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    Page& page = pages_[atlasPath];
    if (page.texture) {
        SDL_DestroyTexture(page.texture);
    }
    page.texture = tex;
    page.loaded = true;
    if (page.index.sprites.empty()) {
        page.wholeImage = true;
    }
    page.index.width = surface->w;
    page.index.height = surface->h;
    // No spare rows here: picture and texture have the same height.
    page.pictureHeight = surface->h;
    return true;
}

// Scans the atlas indexes on the first call only. The returned pointer refers into nameToAtlas_
// and is good until Clear.
const std::string* SpriteCache::FindAtlasOf(std::string_view spriteName) {
    if (!scannedAll_) {
        // Set before the scan, so a missing folder is not searched again for each unknown name.
        scannedAll_ = true;
        std::error_code ec;
        const auto dir = Assets::Root() / "Atlas";
        for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
            if (entry.path().extension() != ".json") {
                continue;
            }
            const std::string atlas = "Atlas/" + entry.path().stem().string();
            auto json = Assets::ReadText(atlas, ".json");
            std::string error;
            auto index = json ? AtlasIndex::Parse(*json, error) : std::nullopt;
            if (index) {
                for (const auto& [name, s] : index->sprites) {
                    // The first atlas seen keeps a name. Directory order is unspecified, so for a
                    // name in two atlases the winner depends on the file system.
                    nameToAtlas_.try_emplace(name, atlas);
                }
            }
        }
    }
    auto it = nameToAtlas_.find(spriteName);
    return it == nameToAtlas_.end() ? nullptr : &it->second;
}

ResolvedSprite SpriteCache::Resolve(const SpriteRef& ref) {
    ResolvedSprite out;
    if (ref.Empty() && ref.atlas.empty()) {
        return out;
    }
    std::string atlas;
    std::string_view name = ref.name;
    // An explicit atlas wins, then a name containing a slash is taken as a path, and only a bare
    // name needs the search through all indexes.
    if (!ref.atlas.empty()) {
        atlas = NormaliseAtlasPath(ref.atlas);
    } else if (ref.name.find('/') != std::string::npos) {
        atlas = NormaliseAtlasPath(ref.name);  // a plain picture by path
    } else if (const std::string* found = FindAtlasOf(ref.name)) {
        atlas = *found;
    }
    Page* page = atlas.empty() ? nullptr : Load(atlas);
    if (page) {
        out.texture = page->texture;
        // At least 1, so that dividing by the size is possible even for an index without one.
        out.textureWidth = std::max(1, page->index.width);
        out.textureHeight = std::max(1, page->index.height);
        // A sprite named in the index goes before the whole-picture answer.
        if (const AtlasSprite* s = page->index.Find(name)) {
            out.sprite = *s;
            return out;
        }
        if (page->wholeImage) {
            // Uses the picture's height so the spare rows are not drawn: 100 rows in a 102-row
            // texture give a sprite 100 high with textureHeight 102.
            out.sprite = AtlasSprite{0, 0, out.textureWidth,
                                     std::max(1, std::min(page->pictureHeight, out.textureHeight))};
            return out;
        }
    }
    // A null page that is still decoding is not an error, so it must not reach the warning below.
    if (!page && deferring_ && !atlas.empty()) {
        auto it = pages_.find(atlas);
        if (it != pages_.end() && it->second.pending) {
            return out;  // drawn once its picture is in
        }
    }
    const std::string key = ref.ToString();
    if (!warned_.contains(key)) {
        warned_.emplace(key, true);
        spdlog::warn("sprite {} not found", key);
    }
    // Not `out`, which already carries the page's texture when only the name was missing and would
    // therefore test as found.
    return ResolvedSprite{};
}

}  // namespace bz
