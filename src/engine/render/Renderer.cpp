#include "engine/render/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <future>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>
#include <mutex>
#include <tuple>
#include <typeinfo>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include "engine/Assets.h"
#include "engine/Node.h"
#include "engine/ScreenSize.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/PngDecoder.h"
#include "engine/render/WorldRenderers.h"

namespace bz {
namespace {

constexpr const char* kDotAtlas = "<dot>";

Uint8 Channel(float v) {
    return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

SDL_Color ToSdl(const Color& c, float alpha) {
    return SDL_Color{Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a * alpha)};
}

SDL_Color Scaled(const Color& c, float k, float spec, float alpha) {
    return SDL_Color{Channel(c.r * k + spec), Channel(c.g * k + spec), Channel(c.b * k + spec),
                     Channel(c.a * alpha)};
}

// Logical UI space (y up) to target pixels (y down).
struct Target {
    glm::vec2 logical = kLogicalScreenSizeF;
    glm::vec2 pixels = kLogicalScreenSizeF;
    glm::vec2 Px(glm::vec2 ui) const {
        return glm::vec2(ui.x * pixels.x / logical.x, (logical.y - ui.y) * pixels.y / logical.y);
    }
};

// UI space rectangle to a pixel clip rectangle.
struct Clip {
    bool on = false;
    SDL_Rect rect{0, 0, 0, 0};
    bool operator==(const Clip& o) const {
        return on == o.on && (!on || (rect.x == o.rect.x && rect.y == o.rect.y &&
                                      rect.w == o.rect.w && rect.h == o.rect.h));
    }
};

// Collects triangles and submits them in as few SDL_RenderGeometry calls as the texture and
// clip changes allow.
class Batch {
public:
    // Once a picture of the frame is still decoding, the frame will be drawn again: from then
    // on nothing is submitted, the pass only finds what else is missing.
    Batch(SDL_Renderer* r, RenderStats& stats, const SpriteCache& sprites, bool software)
        : r_(r), stats_(stats), sprites_(sprites), software_(software) {
        verts_.reserve(8192);
        idx_.reserve(12288);
    }
    void Use(SDL_Texture* tex, const Clip& clip) {
        if (tex != tex_ || !(clip == clip_)) {
            Flush();
            tex_ = tex;
            if (!(clip == clip_)) {
                clip_ = clip;
                SDL_RenderSetClipRect(r_, clip_.on ? &clip_.rect : nullptr);
            }
        }
    }
    int Base() const { return static_cast<int>(verts_.size()); }
    void V(glm::vec2 px, SDL_Color c, glm::vec2 uv = glm::vec2(0.0f)) {
        verts_.push_back(SDL_Vertex{SDL_FPoint{px.x, px.y}, c, SDL_FPoint{uv.x, uv.y}});
    }
    void Tri(int a, int b, int c) {
        idx_.push_back(a);
        idx_.push_back(b);
        idx_.push_back(c);
    }
    // Four vertices already added at base, in order around the quad.
    void Quad(int base) {
        Tri(base, base + 1, base + 2);
        Tri(base, base + 2, base + 3);
    }
    bool Muted() const { return sprites_.HasPendingLoads(); }
    void Flush() {
        if (!idx_.empty() && !Muted()) {
            if (software_ && tex_) {
                SplitLargeTriangles();
            }
            SDL_RenderGeometry(r_, tex_, verts_.data(), static_cast<int>(verts_.size()),
                               idx_.data(), static_cast<int>(idx_.size()));
            ++stats_.drawCalls;
            stats_.triangles += static_cast<int>(idx_.size() / 3);
        }
        verts_.clear();
        idx_.clear();
    }
    void ResetClip() {
        Flush();
        clip_ = Clip{};
        SDL_RenderSetClipRect(r_, nullptr);
    }

private:
    // SDL's software triangle filler multiplies a texel coordinate by twice the triangle's area
    // in 32 bits and reads far outside the texture once that overflows (about 5.4e8). We cut
    // every textured triangle well under that into an n x n grid of smaller ones; for affine
    // mapping the points of the grid get exact texture coordinates and colours, so the picture
    // does not change. SDL snaps corners to whole pixels, so the two halves of a quad share one
    // n and compute their common edge alike, or the seam would show.
    static constexpr double kMaxAreaTimesTexel = 1e8;

    void SplitLargeTriangles() {
        int texW = 0, texH = 0;
        if (SDL_QueryTexture(tex_, nullptr, nullptr, &texW, &texH) != 0) {
            return;
        }
        float scaleX = 1.0f, scaleY = 1.0f;
        SDL_RenderGetScale(r_, &scaleX, &scaleY);
        const double pxArea = static_cast<double>(scaleX) * scaleY;
        auto pieces = [&](int a, int b, int c) {
            double texel = 1.0;
            for (int v : {a, b, c}) {
                const SDL_FPoint& uv = verts_[v].tex_coord;
                texel = std::max({texel, std::abs(static_cast<double>(uv.x)) * texW,
                                  std::abs(static_cast<double>(uv.y)) * texH});
            }
            const double over = TwiceArea(a, b, c) * pxArea * texel / kMaxAreaTimesTexel;
            return over <= 1.0 ? 1 : static_cast<int>(std::ceil(std::sqrt(over)));
        };
        const size_t count = idx_.size();
        bool split = false;
        auto keep = [&](size_t from, size_t to) {
            if (split) {
                out_.insert(out_.end(), idx_.begin() + static_cast<std::ptrdiff_t>(from),
                            idx_.begin() + static_cast<std::ptrdiff_t>(to));
            }
        };
        auto startSplit = [&](size_t at) {
            if (!split) {
                split = true;
                out_.assign(idx_.begin(), idx_.begin() + static_cast<std::ptrdiff_t>(at));
            }
        };
        for (size_t t = 0; t < count;) {
            const int* i = &idx_[t];
            const bool quad = t + 6 <= count && i[3] == i[0] && i[4] == i[2];
            if (quad) {
                // Axis-aligned pictures are copied, not filled as triangles: those stay whole.
                const int n = IsUprightRect(t)
                                  ? 1
                                  : std::max(pieces(i[0], i[1], i[2]), pieces(i[0], i[2], i[5]));
                if (n == 1) {
                    keep(t, t + 6);
                } else {
                    startSplit(t);
                    const int a = i[0], b = i[1], c = i[2], d = i[5];
                    Grid(a, b, c, n);
                    Grid(a, c, d, n);
                }
                t += 6;
                continue;
            }
            const int n = pieces(i[0], i[1], i[2]);
            if (n == 1) {
                keep(t, t + 3);
            } else {
                startSplit(t);
                Grid(i[0], i[1], i[2], n);
            }
            t += 3;
        }
        if (split) {
            idx_.swap(out_);
            out_.clear();
        }
    }

    double TwiceArea(int a, int b, int c) const {
        const SDL_FPoint& p = verts_[a].position;
        const SDL_FPoint& q = verts_[b].position;
        const SDL_FPoint& r = verts_[c].position;
        return std::abs(static_cast<double>(q.x - p.x) * (r.y - p.y) -
                        static_cast<double>(q.y - p.y) * (r.x - p.x));
    }

    // Two triangles a b c, a c d of one colour over an axis-aligned rectangle whose texture
    // coordinates are axis-aligned too, with a at the top left: the shape SDL draws as a copy.
    bool IsUprightRect(size_t t) const {
        const int* i = &idx_[t];
        const SDL_Vertex& a = verts_[i[0]];
        const SDL_Vertex& b = verts_[i[1]];
        const SDL_Vertex& c = verts_[i[2]];
        const SDL_Vertex& d = verts_[i[5]];
        auto same = [](const SDL_Color& x, const SDL_Color& y) {
            return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
        };
        return a.position.y == b.position.y && b.position.x == c.position.x &&
               c.position.y == d.position.y && d.position.x == a.position.x &&
               a.position.x < b.position.x && a.position.y < d.position.y &&
               a.tex_coord.y == b.tex_coord.y && b.tex_coord.x == c.tex_coord.x &&
               c.tex_coord.y == d.tex_coord.y && d.tex_coord.x == a.tex_coord.x &&
               same(a.color, b.color) && same(a.color, c.color) && same(a.color, d.color);
    }

    // The point a + (b - a) s + (c - a) t. A term that is zero is left out, so that a point on
    // an edge comes out the same from either triangle along it.
    SDL_Vertex Blend(int a, int b, int c, float s, float t) const {
        const SDL_Vertex& va = verts_[a];
        const SDL_Vertex& vb = verts_[b];
        const SDL_Vertex& vc = verts_[c];
        SDL_FPoint pos = va.position, uv = va.tex_coord;
        float col[4] = {static_cast<float>(va.color.r), static_cast<float>(va.color.g),
                        static_cast<float>(va.color.b), static_cast<float>(va.color.a)};
        auto add = [&](const SDL_Vertex& v, float k) {
            pos.x += (v.position.x - va.position.x) * k;
            pos.y += (v.position.y - va.position.y) * k;
            uv.x += (v.tex_coord.x - va.tex_coord.x) * k;
            uv.y += (v.tex_coord.y - va.tex_coord.y) * k;
            col[0] += (static_cast<float>(v.color.r) - va.color.r) * k;
            col[1] += (static_cast<float>(v.color.g) - va.color.g) * k;
            col[2] += (static_cast<float>(v.color.b) - va.color.b) * k;
            col[3] += (static_cast<float>(v.color.a) - va.color.a) * k;
        };
        if (s != 0.0f) {
            add(vb, s);
        }
        if (t != 0.0f) {
            add(vc, t);
        }
        // Rounding must not take a coordinate past the corners' (SDL refuses uv outside 0..1).
        uv.x = std::clamp(uv.x, std::min({va.tex_coord.x, vb.tex_coord.x, vc.tex_coord.x}),
                          std::max({va.tex_coord.x, vb.tex_coord.x, vc.tex_coord.x}));
        uv.y = std::clamp(uv.y, std::min({va.tex_coord.y, vb.tex_coord.y, vc.tex_coord.y}),
                          std::max({va.tex_coord.y, vb.tex_coord.y, vc.tex_coord.y}));
        auto ch = [](float x) { return static_cast<Uint8>(std::clamp(x + 0.5f, 0.0f, 255.0f)); };
        return SDL_Vertex{pos, SDL_Color{ch(col[0]), ch(col[1]), ch(col[2]), ch(col[3])}, uv};
    }

    // Cuts a b c into n x n triangles of the same winding.
    void Grid(int a, int b, int c, int n) {
        // row j holds the points a + (b - a) i / n + (c - a) j / n for i = 0 .. n - j
        grid_.clear();
        const float inv = 1.0f / static_cast<float>(n);
        for (int j = 0; j <= n; ++j) {
            for (int i = 0; i <= n - j; ++i) {
                int v;
                if (i == 0 && j == 0) {
                    v = a;
                } else if (i == n) {
                    v = b;
                } else if (j == n) {
                    v = c;
                } else {
                    verts_.push_back(
                        Blend(a, b, c, static_cast<float>(i) * inv, static_cast<float>(j) * inv));
                    v = static_cast<int>(verts_.size()) - 1;
                }
                grid_.push_back(v);
            }
        }
        auto at = [&](int i, int j) {
            // rows before j hold (n + 1) + n + ... + (n + 2 - j) points
            const int rowStart = j * (n + 1) - j * (j - 1) / 2;
            return grid_[static_cast<size_t>(rowStart + i)];
        };
        for (int j = 0; j < n; ++j) {
            for (int i = 0; i < n - j; ++i) {
                out_.insert(out_.end(), {at(i, j), at(i + 1, j), at(i, j + 1)});
                if (i + 1 < n - j) {
                    out_.insert(out_.end(), {at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
                }
            }
        }
    }

    SDL_Renderer* r_;
    RenderStats& stats_;
    const SpriteCache& sprites_;
    bool software_;
    std::vector<int> out_;
    std::vector<int> grid_;
    SDL_Texture* tex_ = nullptr;
    Clip clip_;
    std::vector<SDL_Vertex> verts_;
    std::vector<int> idx_;
};

// World point to UI-space screen point and depth, through a camera or straight (no camera).
struct Projector {
    const Camera* cam = nullptr;
    glm::mat4 view{1.0f};
    glm::mat4 viewProj{1.0f};
    Rect vp;
    glm::vec2 screen = kLogicalScreenSizeF;
    float nearClip = 0.0f;
    glm::vec3 eye{0.0f};
    glm::vec3 forward{0.0f, 0.0f, 1.0f};

    static Projector For(const Camera* cam, glm::vec2 screen) {
        Projector p;
        p.screen = screen;
        p.vp = Rect{{0.0f, 0.0f}, screen};
        if (cam) {
            p.cam = cam;
            p.view = cam->ViewMatrix();
            p.viewProj = cam->ProjectionMatrix(screen) * p.view;
            p.vp = cam->PixelViewport(screen);
            p.nearClip = cam->nearClip;
            p.eye = cam->GetNode().Position();
            p.forward = cam->GetNode().Forward();
        }
        return p;
    }
    float Depth(glm::vec3 w) const { return cam ? (view * glm::vec4(w, 1.0f)).z : w.z; }
    bool Project(glm::vec3 w, glm::vec2& s, float& depth) const {
        if (!cam) {
            s = glm::vec2(w);
            depth = w.z;
            return true;
        }
        const glm::vec4 clip = viewProj * glm::vec4(w, 1.0f);
        depth = (view * glm::vec4(w, 1.0f)).z;
        if (!cam->orthographic && depth < nearClip) {
            return false;
        }
        const float iw = std::abs(clip.w) > 1e-6f ? 1.0f / clip.w : 1e6f;
        s = vp.min + (glm::vec2(clip) * iw * 0.5f + 0.5f) * vp.size;
        return true;
    }
    float Ppu(float depth) const { return cam ? cam->PixelsPerUnit(depth, screen) : 1.0f; }
    // True when a face with this world normal at this point faces the viewer.
    bool Facing(glm::vec3 point, glm::vec3 normal) const {
        if (!cam || cam->orthographic) {
            return glm::dot(normal, cam ? -forward : glm::vec3(0, 0, -1)) > 0.0f;
        }
        return glm::dot(normal, eye - point) > 0.0f;
    }
};

// Ray from c (inside or on the rectangle) along angle `deg` to the rectangle's edge.
glm::vec2 RayToRect(glm::vec2 c, float deg, const Rect& r) {
    const glm::vec2 d(std::cos(glm::radians(deg)), std::sin(glm::radians(deg)));
    float t = 1e30f;
    if (d.x > 1e-6f)
        t = std::min(t, (r.Max().x - c.x) / d.x);
    if (d.x < -1e-6f)
        t = std::min(t, (r.min.x - c.x) / d.x);
    if (d.y > 1e-6f)
        t = std::min(t, (r.Max().y - c.y) / d.y);
    if (d.y < -1e-6f)
        t = std::min(t, (r.min.y - c.y) / d.y);
    return c + d * std::max(0.0f, t);
}

struct LocalQuad {
    glm::vec2 lo, hi;    // local corners
    glm::vec2 flo, fhi;  // sprite fractions (y up)
};

// Cuts a quad to [lo, hi] on one axis, interpolating the sprite fractions.
bool ClipQuad(LocalQuad& q, int axis, float lo, float hi) {
    const float a = q.lo[axis], b = q.hi[axis];
    const float na = std::max(a, lo), nb = std::min(b, hi);
    if (nb <= na) {
        return false;
    }
    const float span = b - a;
    if (span > 0.0f) {
        const float fa = q.flo[axis], fb = q.fhi[axis];
        q.flo[axis] = fa + (fb - fa) * (na - a) / span;
        q.fhi[axis] = fa + (fb - fa) * (nb - a) / span;
    }
    q.lo[axis] = na;
    q.hi[axis] = nb;
    return true;
}

}  // namespace

// --- sprites ---------------------------------------------------------------------------------

// A picture decoding on a worker thread, straight into the memory it ends up in: a locked
// streaming texture on the software renderer, else a buffer uploaded when done.
struct SpriteCache::PendingLoad {
    std::string atlasPath;
    PngHeader header;
    SDL_Texture* texture = nullptr;  // locked while the worker writes (software renderer)
    int textureHeight = 0;
    std::unique_ptr<uint8_t[]> buffer;
    std::future<std::string> done;  // empty text on success, else the reason
};

namespace {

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
    if (p && bytes >= 2 * kHuge) {
        const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
        const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(kHuge - 1);
        if (end > begin) {
            madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
        }
    }
#endif
    return p;
}

void PreferHugePagesForBigTextures() {
    static std::once_flag once;
    std::call_once(once, [] {
        SDL_calloc_func c = nullptr;
        SDL_realloc_func r = nullptr;
        SDL_free_func f = nullptr;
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
    software_ =
        SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    if (software_) {
        PreferHugePagesForBigTextures();
    }
}

SpriteCache::~SpriteCache() {
    Clear();
}

void SpriteCache::Clear() {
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
        job->textureHeight = static_cast<int>((bytes + pitch - 1) / pitch);
        job->texture =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                              header->width, job->textureHeight);
        void* pixels = nullptr;
        int lockedPitch = 0;
        if (!job->texture) {
            return false;
        }
        if (SDL_LockTexture(job->texture, nullptr, &pixels, &lockedPitch) != 0 ||
            static_cast<size_t>(lockedPitch) != pitch) {
            SDL_DestroyTexture(job->texture);
            return false;
        }
        out = static_cast<uint8_t*>(pixels);
    } else {
        job->buffer.reset(new (std::nothrow) uint8_t[bytes]);
        if (!job->buffer) {
            return false;
        }
        job->textureHeight = header->height;
        out = job->buffer.get();
    }
    const size_t room =
        software_ ? static_cast<size_t>(header->width) * 4 * job->textureHeight : bytes;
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
        return {};
    });
    page.pending = true;
    page.pictureHeight = header->height;
    pending_.push_back(std::move(job));
    return true;
}

bool SpriteCache::FinishLoads() {
    if (pending_.empty()) {
        return false;
    }
    for (auto& job : pending_) {
        const std::string error = job->done.get();
        Page& page = pages_[job->atlasPath];
        page.pending = false;
        SDL_Texture* tex = job->texture;
        if (tex) {
            SDL_UnlockTexture(tex);
        }
        if (error.empty() && !tex) {
            tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                    job->header.width, job->header.height);
            if (tex) {
                SDL_UpdateTexture(tex, nullptr, job->buffer.get(), job->header.width * 4);
            }
        }
        job->buffer.reset();
        if (!error.empty() || !tex) {
            spdlog::warn("atlas {}: {}", job->atlasPath, error.empty() ? SDL_GetError() : error);
            if (tex) {
                SDL_DestroyTexture(tex);
            }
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
        page.index.height = job->textureHeight;
        page.pictureHeight = job->header.height;
    }
    pending_.clear();
    return true;
}

SpriteCache::Page* SpriteCache::Load(const std::string& atlasPath) {
    auto [it, added] = pages_.try_emplace(atlasPath);
    Page& page = it->second;
    if (!added) {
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
    page.pictureHeight = surface->h;
    return true;
}

const std::string* SpriteCache::FindAtlasOf(std::string_view spriteName) {
    if (!scannedAll_) {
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
        out.textureWidth = std::max(1, page->index.width);
        out.textureHeight = std::max(1, page->index.height);
        if (const AtlasSprite* s = page->index.Find(name)) {
            out.sprite = *s;
            return out;
        }
        if (page->wholeImage) {
            out.sprite = AtlasSprite{0, 0, out.textureWidth,
                                     std::max(1, std::min(page->pictureHeight, out.textureHeight))};
            return out;
        }
    }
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
    return ResolvedSprite{};
}

// --- scaled copies (software renderer) ---------------------------------------------------------

class Renderer::ScaledCache {
public:
    explicit ScaledCache(SDL_Renderer* r) : r_(r) {}
    ~ScaledCache() { Clear(); }
    void Clear() {
        for (auto& [k, e] : entries_) {
            SDL_DestroyTexture(e.texture);
        }
        entries_.clear();
        pixels_ = 0;
    }
    SDL_Texture* Get(SDL_Texture* source, const SDL_Rect& src, int w, int h) {
        const Key key{source, src.x, src.y, src.w, src.h, w, h};
        if (auto it = entries_.find(key); it != entries_.end()) {
            it->second.lastUsed = frame_;
            return it->second.texture;
        }
        if (static_cast<int64_t>(w) * h > 1024 * 1024) {
            return nullptr;  // big pictures scale on the fly
        }

        void* pixels = nullptr;
        int pitch = 0;
        int tw = 0, th = 0;
        Uint32 format = 0;
        if (SDL_QueryTexture(source, &format, nullptr, &tw, &th) != 0 ||
            format != SDL_PIXELFORMAT_ARGB8888 ||
            SDL_LockTexture(source, nullptr, &pixels, &pitch) != 0) {
            return nullptr;
        }
        SDL_Surface* from =
            SDL_CreateRGBSurfaceWithFormatFrom(pixels, tw, th, 32, pitch, SDL_PIXELFORMAT_ARGB8888);
        SDL_Surface* to = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Texture* out = nullptr;
        if (from && to && SDL_SoftStretchLinear(from, &src, to, nullptr) == 0) {
            out = SDL_CreateTextureFromSurface(r_, to);
        }
        SDL_FreeSurface(from);
        SDL_FreeSurface(to);
        SDL_UnlockTexture(source);
        if (!out) {
            return nullptr;
        }
        SDL_SetTextureBlendMode(out, SDL_BLENDMODE_BLEND);
        entries_.emplace(key, Entry{out, frame_, static_cast<int64_t>(w) * h});
        pixels_ += static_cast<int64_t>(w) * h;
        return out;
    }
    // Drops copies unused for a while, and everything unused this frame when over budget.
    void EndFrame() {
        ++frame_;
        const bool over = pixels_ > kBudgetPixels;
        for (auto it = entries_.begin(); it != entries_.end();) {
            const int64_t idle = frame_ - it->second.lastUsed;
            if (idle > 120 || (over && idle > 1)) {
                pixels_ -= it->second.pixels;
                SDL_DestroyTexture(it->second.texture);
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
    }

private:
    static constexpr int64_t kBudgetPixels = 4 * 1024 * 1024;  // 16 MB of copies
    using Key = std::tuple<SDL_Texture*, int, int, int, int, int, int>;
    struct Entry {
        SDL_Texture* texture;
        int64_t lastUsed;
        int64_t pixels;
    };
    SDL_Renderer* r_;
    std::map<Key, Entry> entries_;
    int64_t frame_ = 0;
    int64_t pixels_ = 0;
};

// --- frame drawing -----------------------------------------------------------------------------

class Renderer::FrameDrawer {
public:
    FrameDrawer(Renderer& owner, Target target, bool worldOnly)
        : owner_(owner),
          target_(target),
          batch_(owner.renderer_, owner.stats_, owner.sprites_, owner.scaled_ != nullptr),
          worldOnly_(worldOnly) {}

    void DrawLayer(World& world, int layer, const std::vector<Node*>& worldRoots,
                   const std::vector<Canvas*>& canvases, const Camera* camera) {
        proj_ = Projector::For(camera, target_.logical);
        if (camera && camera->clearColor) {
            batch_.Flush();
            const Rect vp = proj_.vp;
            const glm::vec2 a = target_.Px(glm::vec2(vp.min.x, vp.Max().y));
            const glm::vec2 b = target_.Px(glm::vec2(vp.Max().x, vp.min.y));
            const SDL_Color c = ToSdl(*camera->clearColor, 1.0f);
            SDL_SetRenderDrawColor(owner_.renderer_, c.r, c.g, c.b, c.a);
            SDL_Rect r{static_cast<int>(a.x), static_cast<int>(a.y),
                       static_cast<int>(b.x - a.x + 0.5f), static_cast<int>(b.y - a.y + 0.5f)};
            SDL_SetRenderDrawBlendMode(owner_.renderer_, SDL_BLENDMODE_NONE);
            SDL_RenderFillRect(owner_.renderer_, &r);
        }
        (void)layer;
        (void)world;
        for (Node* root : worldRoots) {
            Walk(*root, 1.0f, Clip{}, true);
            FlushRun();
        }
        for (Canvas* canvas : canvases) {
            Walk(canvas->GetNode(), 1.0f, Clip{}, true);
            FlushRun();
        }
    }
    void Finish() {
        FlushRun();
        batch_.ResetClip();
        batch_.Flush();
    }

private:
    enum class Kind { Sprite, Mesh, Particles };
    struct WorldItem {
        Component* comp;
        Kind kind;
        float depth;
        int order;
        int seq;
        float alpha;
        Clip clip;
    };

    void Walk(Node& node, float alpha, Clip clip, bool isPassRoot) {
        if (!node.ActiveInHierarchy()) {
            return;
        }
        const auto& comps = node.Components();
        for (const auto& c : comps) {
            if (!c->Enabled() || c->IsDestroying()) {
                continue;
            }
            const Component& component = *c;
            const std::type_info& t = typeid(component);
            if (t == typeid(CanvasGroup)) {
                auto& g = static_cast<CanvasGroup&>(*c);
                alpha = g.ignoreParentGroups ? g.alpha : alpha * g.alpha;
            } else if (t == typeid(RectMask) && node.HasRect()) {
                clip = Intersect(clip, MaskRect(node));
            } else if (t == typeid(Canvas) && !isPassRoot) {
                return;  // a nested canvas draws in its own pass
            }
        }
        if (alpha <= 0.001f) {
            return;
        }
        for (const auto& c : comps) {
            if (!c->Enabled() || c->IsDestroying()) {
                continue;
            }
            const Component& component = *c;
            const std::type_info& t = typeid(component);
            if (t == typeid(Image)) {
                if (!worldOnly_) {
                    FlushRun();
                    DrawImage(static_cast<Image&>(*c), node, alpha, clip);
                }
            } else if (t == typeid(Text)) {
                if (!worldOnly_) {
                    FlushRun();
                    DrawText(static_cast<Text&>(*c), node, alpha, clip);
                }
            } else if (t == typeid(SpriteRenderer)) {
                Queue(*c, Kind::Sprite, static_cast<SpriteRenderer&>(*c).sortingOrder, alpha, clip);
            } else if (t == typeid(MeshRenderer)) {
                Queue(*c, Kind::Mesh, static_cast<MeshRenderer&>(*c).sortingOrder, alpha, clip);
            } else if (t == typeid(ParticleSystem)) {
                auto& ps = static_cast<ParticleSystem&>(*c);
                if (ps.ParticleCount() > 0) {
                    Queue(*c, Kind::Particles, ps.sortingOrder, alpha, clip);
                }
            }
        }
        for (const auto& child : node.Children()) {
            Walk(*child, alpha, clip, false);
        }
    }

    Clip MaskRect(const Node& node) const {
        const Rect r = node.WorldRect();
        const glm::vec2 a = target_.Px(glm::vec2(r.min.x, r.Max().y));
        const glm::vec2 b = target_.Px(glm::vec2(r.Max().x, r.min.y));
        Clip c;
        c.on = true;
        c.rect = SDL_Rect{static_cast<int>(std::floor(a.x)), static_cast<int>(std::floor(a.y)),
                          static_cast<int>(std::ceil(b.x - a.x)),
                          static_cast<int>(std::ceil(b.y - a.y))};
        return c;
    }
    static Clip Intersect(const Clip& a, const Clip& b) {
        if (!a.on)
            return b;
        if (!b.on)
            return a;
        Clip c;
        c.on = true;
        if (!SDL_IntersectRect(&a.rect, &b.rect, &c.rect)) {
            c.rect = SDL_Rect{0, 0, 0, 0};
        }
        return c;
    }

    void Queue(Component& c, Kind kind, int order, float alpha, const Clip& clip) {
        run_.push_back(WorldItem{&c, kind, proj_.Depth(c.GetNode().Position()), order,
                                 static_cast<int>(run_.size()), alpha, clip});
    }

    // World objects between two UI graphics are drawn together, farthest first.
    void FlushRun() {
        if (run_.empty()) {
            return;
        }
        std::sort(run_.begin(), run_.end(), [](const WorldItem& a, const WorldItem& b) {
            if (a.depth != b.depth)
                return a.depth > b.depth;
            if (a.order != b.order)
                return a.order < b.order;
            return a.seq < b.seq;
        });
        for (const WorldItem& item : run_) {
            ++owner_.stats_.items;
            switch (item.kind) {
                case Kind::Sprite:
                    DrawSprite(static_cast<SpriteRenderer&>(*item.comp), item.alpha, item.clip);
                    break;
                case Kind::Mesh:
                    DrawMesh(static_cast<MeshRenderer&>(*item.comp), item.alpha, item.clip);
                    break;
                case Kind::Particles:
                    DrawParticles(static_cast<ParticleSystem&>(*item.comp), item.alpha, item.clip);
                    break;
            }
        }
        run_.clear();
    }

    glm::vec2 LocalToPx(const glm::mat4& m, glm::vec2 local) const {
        return target_.Px(glm::vec2(m * glm::vec4(local, 0.0f, 1.0f)));
    }

    glm::vec2 Uv(const ResolvedSprite& rs, glm::vec2 f) const {
        const AtlasSprite& s = rs.sprite;
        return glm::vec2((static_cast<float>(s.x) + f.x * static_cast<float>(s.w)) /
                             static_cast<float>(rs.textureWidth),
                         (static_cast<float>(s.y) + (1.0f - f.y) * static_cast<float>(s.h)) /
                             static_cast<float>(rs.textureHeight));
    }

    void EmitLocalQuad(const glm::mat4& m, const ResolvedSprite& rs, const LocalQuad& q,
                       SDL_Color col, const Clip& clip) {
        const glm::vec2 px[4] = {LocalToPx(m, {q.lo.x, q.hi.y}), LocalToPx(m, {q.hi.x, q.hi.y}),
                                 LocalToPx(m, {q.hi.x, q.lo.y}), LocalToPx(m, {q.lo.x, q.lo.y})};
        const glm::vec2 uv[4] = {Uv(rs, {q.flo.x, q.fhi.y}), Uv(rs, {q.fhi.x, q.fhi.y}),
                                 Uv(rs, {q.fhi.x, q.flo.y}), Uv(rs, {q.flo.x, q.flo.y})};
        TexQuad(rs, px, uv, col, clip);
    }

    // A textured quad (corners top left, top right, bottom right, bottom left). The software
    // renderer blends unscaled copies much faster than it scales while blending, so there an
    // upright scaled quad draws from a cached copy of the exact size.
    void TexQuad(const ResolvedSprite& rs, const glm::vec2* px, const glm::vec2* uv, SDL_Color col,
                 const Clip& clip) {
        if (owner_.scaled_ && rs.texture) {
            const bool upright = std::abs(px[0].y - px[1].y) < 0.01f &&
                                 std::abs(px[1].x - px[2].x) < 0.01f &&
                                 std::abs(px[3].x - px[0].x) < 0.01f && px[1].x > px[0].x &&
                                 px[3].y > px[0].y && uv[1].x > uv[0].x && uv[3].y > uv[0].y;
            if (upright) {
                const int x0 = static_cast<int>(std::lround(px[0].x));
                const int y0 = static_cast<int>(std::lround(px[0].y));
                const int w = static_cast<int>(std::lround(px[1].x)) - x0;
                const int h = static_cast<int>(std::lround(px[3].y)) - y0;
                const float tw = static_cast<float>(rs.textureWidth);
                const float th = static_cast<float>(rs.textureHeight);
                SDL_Rect src{static_cast<int>(std::lround(uv[0].x * tw)),
                             static_cast<int>(std::lround(uv[0].y * th)), 0, 0};
                src.w = static_cast<int>(std::lround(uv[1].x * tw)) - src.x;
                src.h = static_cast<int>(std::lround(uv[3].y * th)) - src.y;
                if (w > 0 && h > 0 && src.w > 0 && src.h > 0 && (w != src.w || h != src.h)) {
                    if (batch_.Muted()) {
                        return;
                    }
                    if (SDL_Texture* copy = owner_.scaled_->Get(rs.texture, src, w, h)) {
                        batch_.Use(copy, clip);
                        batch_.Flush();
                        SDL_SetTextureColorMod(copy, col.r, col.g, col.b);
                        SDL_SetTextureAlphaMod(copy, col.a);
                        const SDL_Rect dst{x0, y0, w, h};
                        SDL_RenderCopy(owner_.renderer_, copy, nullptr, &dst);
                        ++owner_.stats_.drawCalls;
                        return;
                    }
                }
            }
        }
        batch_.Use(rs.texture, clip);
        const int base = batch_.Base();
        for (int i = 0; i < 4; ++i) {
            batch_.V(px[i], col, uv[i]);
        }
        batch_.Quad(base);
    }

    // --- UI images ---------------------------------------------------------------------------
    void DrawImage(Image& image, Node& node, float alpha, const Clip& clip) {
        ++owner_.stats_.items;
        const SDL_Color col = ToSdl(image.color, alpha);
        if (col.a == 0) {
            return;
        }
        ResolvedSprite rs;
        if (!image.sprite.Empty()) {
            rs = owner_.sprites_.Resolve(image.sprite);
            if (!rs) {
                return;
            }
        }
        Rect r = node.LocalRect();
        if (r.size.x <= 0.0f || r.size.y <= 0.0f) {
            return;
        }
        const bool hasSprite = static_cast<bool>(rs);
        if (!hasSprite) {
            rs.sprite = AtlasSprite{0, 0, 1, 1};
        }
        if (image.preserveAspect && hasSprite && image.type != ImageType::Sliced) {
            const float aspect = static_cast<float>(rs.sprite.w) / static_cast<float>(rs.sprite.h);
            glm::vec2 size = r.size;
            if (size.x / size.y > aspect) {
                size.x = size.y * aspect;
            } else {
                size.y = size.x / aspect;
            }
            const glm::vec2 pivot = node.GetRect() ? node.GetRect()->pivot : glm::vec2(0.5f);
            r = Rect{r.min + (r.size - size) * pivot, size};
        }
        const glm::mat4& m = node.WorldMatrix();
        batch_.Use(rs.texture, clip);
        const float fill = std::clamp(image.fillAmount, 0.0f, 1.0f);
        if (image.type == ImageType::Filled && fill <= 0.0f) {
            return;
        }
        const bool radial = image.type == ImageType::Filled &&
                            image.fillMethod != FillMethod::Horizontal &&
                            image.fillMethod != FillMethod::Vertical;
        if (radial) {
            DrawRadial(image, m, rs, r, fill, col);
            return;
        }
        LocalQuad quads[9];
        int n = 0;
        const bool sliced = (image.type == ImageType::Sliced || image.type == ImageType::Tiled) &&
                            hasSprite && rs.sprite.HasBorder();
        if (sliced) {
            const glm::vec4 b = rs.sprite.border;  // l, t, r, b in pixels
            float k = 1.0f;
            if (b.x + b.z > r.size.x)
                k = std::min(k, r.size.x / (b.x + b.z));
            if (b.y + b.w > r.size.y)
                k = std::min(k, r.size.y / (b.y + b.w));
            const float sw = static_cast<float>(rs.sprite.w), sh = static_cast<float>(rs.sprite.h);
            const float xs[4] = {r.min.x, r.min.x + b.x * k, r.Max().x - b.z * k, r.Max().x};
            const float ys[4] = {r.min.y, r.min.y + b.w * k, r.Max().y - b.y * k, r.Max().y};
            const float fx[4] = {0.0f, b.x / sw, 1.0f - b.z / sw, 1.0f};
            const float fy[4] = {0.0f, b.w / sh, 1.0f - b.y / sh, 1.0f};
            for (int j = 0; j < 3; ++j) {
                for (int i = 0; i < 3; ++i) {
                    if (xs[i + 1] - xs[i] <= 0.0f || ys[j + 1] - ys[j] <= 0.0f) {
                        continue;
                    }
                    quads[n++] = LocalQuad{{xs[i], ys[j]},
                                           {xs[i + 1], ys[j + 1]},
                                           {fx[i], fy[j]},
                                           {fx[i + 1], fy[j + 1]}};
                }
            }
        } else {
            quads[n++] = LocalQuad{r.min, r.Max(), {0.0f, 0.0f}, {1.0f, 1.0f}};
        }
        const bool clipFill =
            image.type == ImageType::Filled || (image.type == ImageType::Sliced && fill < 1.0f);
        for (int i = 0; i < n; ++i) {
            LocalQuad q = quads[i];
            if (clipFill) {
                const int axis = image.fillMethod == FillMethod::Vertical ? 1 : 0;
                const float lo = r.min[axis], len = r.size[axis];
                const bool fromEnd = image.fillOrigin == 1;
                const bool keep = fromEnd ? ClipQuad(q, axis, lo + len * (1.0f - fill), lo + len)
                                          : ClipQuad(q, axis, lo, lo + len * fill);
                if (!keep) {
                    continue;
                }
            }
            EmitLocalQuad(m, rs, q, col, clip);
        }
    }

    void DrawRadial(const Image& image, const glm::mat4& m, const ResolvedSprite& rs, const Rect& r,
                    float fill, SDL_Color col) {
        glm::vec2 c = r.Center();
        float lo = 0.0f, hi = 360.0f;
        const int o = image.fillOrigin & 3;
        if (image.fillMethod == FillMethod::Radial90) {
            const glm::vec2 corners[4] = {
                r.min, {r.min.x, r.Max().y}, r.Max(), {r.Max().x, r.min.y}};
            const float los[4] = {0.0f, -90.0f, 180.0f, 90.0f};
            c = corners[o];
            lo = los[o];
            hi = lo + 90.0f;
        } else if (image.fillMethod == FillMethod::Radial180) {
            const glm::vec2 mids[4] = {
                {c.x, r.min.y}, {r.min.x, c.y}, {c.x, r.Max().y}, {r.Max().x, c.y}};
            const float los[4] = {0.0f, -90.0f, 180.0f, 90.0f};
            c = mids[o];
            lo = los[o];
            hi = lo + 180.0f;
        } else {
            const float starts[4] = {-90.0f, 0.0f, 90.0f, 180.0f};
            lo = starts[o];
            hi = lo + 360.0f;
        }
        const float sweep = (hi - lo) * fill;
        const float a0 =
            image.fillClockwise ? (image.fillMethod == FillMethod::Radial360 ? lo : hi) : lo;
        const float dir = image.fillClockwise ? -1.0f : 1.0f;
        // Boundary: the start ray, every corner inside the swept angle, the end ray.
        std::vector<std::pair<float, glm::vec2>> points;
        points.emplace_back(0.0f, RayToRect(c, a0, r));
        const glm::vec2 corners[4] = {r.min, {r.min.x, r.Max().y}, r.Max(), {r.Max().x, r.min.y}};
        for (const glm::vec2& k : corners) {
            const glm::vec2 d = k - c;
            if (glm::length(d) < 1e-4f) {
                continue;
            }
            float rel = (glm::degrees(std::atan2(d.y, d.x)) - a0) * dir;
            rel = std::fmod(std::fmod(rel, 360.0f) + 360.0f, 360.0f);
            if (rel > 1e-3f && rel < sweep - 1e-3f) {
                points.emplace_back(rel, k);
            }
        }
        points.emplace_back(sweep, RayToRect(c, a0 + dir * sweep, r));
        std::sort(points.begin(), points.end(),
                  [](const auto& x, const auto& y) { return x.first < y.first; });
        auto frac = [&](glm::vec2 p) { return (p - r.min) / r.size; };
        const int base = batch_.Base();
        batch_.V(LocalToPx(m, c), col, Uv(rs, frac(c)));
        for (const auto& [rel, p] : points) {
            batch_.V(LocalToPx(m, p), col, Uv(rs, frac(p)));
        }
        for (size_t i = 1; i < points.size(); ++i) {
            batch_.Tri(base, base + static_cast<int>(i), base + static_cast<int>(i) + 1);
        }
    }

    // --- texts -------------------------------------------------------------------------------
    void DrawText(Text& text, Node& node, float alpha, const Clip& clip) {
        ++owner_.stats_.items;
        if (text.text.empty()) {
            return;
        }
        const SDL_Color col = ToSdl(text.color, alpha);
        if (col.a == 0) {
            return;
        }
        const Rect r = node.LocalRect();
        const int a = static_cast<int>(text.alignment);
        const int h = a % 3, v = a / 3;
        const TextStyleKey key = TextStyleKey::For(text, r);
        TextLook look;
        look.color = text.color;
        look.outline = text.outline;
        look.shadow = text.shadow;
        const TextImage& img = owner_.texts_.Compose(key, look);
        if (!img.texture) {
            return;
        }
        // Lay out by the fill glyphs; the effects' margins hang outside the text's box.
        const float w = static_cast<float>(img.fillWidth), hh = static_cast<float>(img.fillHeight);
        const float x0 = h == 0 ? r.min.x : h == 1 ? r.Center().x - w * 0.5f : r.Max().x - w;
        const float yTop = v == 0 ? r.Max().y : v == 1 ? r.Center().y + hh * 0.5f : r.min.y + hh;
        const glm::vec2 o(x0 - static_cast<float>(img.fillX), yTop + static_cast<float>(img.fillY));
        const float iw = static_cast<float>(img.width), ih = static_cast<float>(img.height);
        const SDL_Color c = img.tint ? col : SDL_Color{255, 255, 255, Channel(alpha)};
        const glm::mat4& m = node.WorldMatrix();
        // Unrotated, unscaled text lands on whole pixels so that it stays sharp.
        const bool plain = m[0][0] == 1.0f && m[1][1] == 1.0f && m[0][1] == 0.0f &&
                           m[1][0] == 0.0f && target_.pixels == target_.logical;
        if (plain && owner_.scaled_) {
            // The software renderer copies an unscaled picture much faster than it draws
            // triangles.
            if (batch_.Muted()) {
                return;
            }
            const glm::vec2 p = glm::round(LocalToPx(m, o));
            batch_.Use(img.texture, clip);
            batch_.Flush();
            SDL_SetTextureColorMod(img.texture, c.r, c.g, c.b);
            SDL_SetTextureAlphaMod(img.texture, c.a);
            const SDL_Rect dst{static_cast<int>(p.x), static_cast<int>(p.y), img.width, img.height};
            SDL_RenderCopy(owner_.renderer_, img.texture, nullptr, &dst);
            SDL_SetTextureColorMod(img.texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(img.texture, 255);
            ++owner_.stats_.drawCalls;
            return;
        }
        glm::vec2 snap(0.0f);
        if (plain) {
            const glm::vec2 p = LocalToPx(m, o);
            snap = glm::round(p) - p;
        }
        batch_.Use(img.texture, clip);
        const int base = batch_.Base();
        batch_.V(LocalToPx(m, o) + snap, c, {0.0f, 0.0f});
        batch_.V(LocalToPx(m, o + glm::vec2(iw, 0.0f)) + snap, c, {1.0f, 0.0f});
        batch_.V(LocalToPx(m, o + glm::vec2(iw, -ih)) + snap, c, {1.0f, 1.0f});
        batch_.V(LocalToPx(m, o + glm::vec2(0.0f, -ih)) + snap, c, {0.0f, 1.0f});
        batch_.Quad(base);
        // A later look of the same text may reuse this texture within the frame.
        batch_.Flush();
    }

    // --- world sprites -----------------------------------------------------------------------
    void DrawSprite(SpriteRenderer& sr, float alpha, const Clip& clip) {
        const ResolvedSprite rs = owner_.sprites_.Resolve(sr.sprite);
        if (!rs) {
            return;
        }
        const SDL_Color col = ToSdl(sr.color, alpha);
        const Node& node = sr.GetNode();
        glm::vec2 size = sr.size;
        if (size.x <= 0.0f || size.y <= 0.0f) {
            size = glm::vec2(static_cast<float>(rs.sprite.w), static_cast<float>(rs.sprite.h));
        }
        const glm::vec2 pivot = rs.sprite.pivot;
        const float u0 = sr.flipX ? 1.0f : 0.0f, u1 = sr.flipX ? 0.0f : 1.0f;
        const glm::vec2 fr[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        const glm::vec2 uvf[4] = {{u0, 1}, {u1, 1}, {u1, 0}, {u0, 0}};
        glm::vec2 px[4];
        if (sr.billboard) {
            glm::vec2 s;
            float depth;
            if (!proj_.Project(node.Position(), s, depth)) {
                return;
            }
            const glm::vec3 scale = node.LossyScale();
            const float ppu = proj_.Ppu(depth);
            const glm::vec3 right = node.Right();
            const float roll = std::atan2(right.y, right.x);
            const float cr = std::cos(roll), sn = std::sin(roll);
            for (int i = 0; i < 4; ++i) {
                const glm::vec2 l = (fr[i] - pivot) * size * glm::vec2(scale) * ppu;
                px[i] = target_.Px(s + glm::vec2(l.x * cr - l.y * sn, l.x * sn + l.y * cr));
            }
        } else {
            for (int i = 0; i < 4; ++i) {
                const glm::vec2 l = (fr[i] - pivot) * size;
                glm::vec2 s;
                float depth;
                if (!proj_.Project(node.TransformPoint(glm::vec3(l, 0.0f)), s, depth)) {
                    return;
                }
                px[i] = target_.Px(s);
            }
        }
        glm::vec2 uv[4];
        for (int i = 0; i < 4; ++i) {
            uv[i] = Uv(rs, uvf[i]);
        }
        TexQuad(rs, px, uv, col, clip);
    }

    // --- particles ---------------------------------------------------------------------------
    void DrawParticles(ParticleSystem& ps, float alpha, const Clip& clip) {
        std::vector<ResolvedSprite> sprites;
        for (const SpriteRef& ref : ps.sprites) {
            sprites.push_back(owner_.sprites_.Resolve(ref));
        }
        if (sprites.empty()) {
            sprites.push_back(owner_.sprites_.Resolve(SpriteRef{kDotAtlas, "dot"}));
        }
        const glm::vec3 scale = ps.GetNode().LossyScale();
        const float nodeScale = std::max(std::abs(scale.x), std::abs(scale.y));
        const glm::vec2 fr[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        for (const Particle& p : ps.Particles()) {
            const ResolvedSprite& rs = sprites[static_cast<size_t>(
                std::clamp(p.spriteIndex, 0, static_cast<int>(sprites.size()) - 1))];
            if (!rs) {
                continue;
            }
            glm::vec2 s;
            float depth;
            if (!proj_.Project(ps.WorldPosition(p), s, depth)) {
                continue;
            }
            const SDL_Color col =
                ToSdl(p.color, alpha * ps.AlphaOf(p) / std::max(p.color.a, 1e-3f));
            if (col.a == 0) {
                continue;
            }
            const float size = ps.SizeOf(p) * nodeScale * proj_.Ppu(depth);
            const float aspect = static_cast<float>(rs.sprite.w) / static_cast<float>(rs.sprite.h);
            const glm::vec2 ext =
                aspect >= 1.0f ? glm::vec2(size, size / aspect) : glm::vec2(size * aspect, size);
            const float rad = glm::radians(p.rotation);
            const float cr = std::cos(rad), sn = std::sin(rad);
            batch_.Use(rs.texture, clip);
            const int base = batch_.Base();
            for (int i = 0; i < 4; ++i) {
                const glm::vec2 l = (fr[i] - 0.5f) * ext;
                batch_.V(target_.Px(s + glm::vec2(l.x * cr - l.y * sn, l.x * sn + l.y * cr)), col,
                         Uv(rs, fr[i]));
            }
            batch_.Quad(base);
        }
    }

    // --- meshes ------------------------------------------------------------------------------
    // Light from the upper left, in front: screen space (x right, y up, z to the viewer).
    static glm::vec3 ScreenLight() { return glm::normalize(glm::vec3(-0.35f, 0.6f, 0.72f)); }

    SDL_Color Shade(const Color& base, glm::vec3 n, float shininess, float alpha) const {
        const glm::vec3 l = ScreenLight();
        const float diffuse = std::max(0.0f, glm::dot(n, l));
        const glm::vec3 half = glm::normalize(l + glm::vec3(0.0f, 0.0f, 1.0f));
        const float spec = shininess * std::pow(std::max(0.0f, glm::dot(n, half)), 28.0f);
        return Scaled(base, 0.42f + 0.7f * diffuse, spec, alpha);
    }

    void DrawMesh(MeshRenderer& mesh, float alpha, const Clip& clip) {
        batch_.Use(nullptr, clip);
        switch (mesh.shape) {
            case MeshShape::Capsule:
                DrawCapsule(mesh, alpha);
                break;
            case MeshShape::Sphere:
                DrawSphere(mesh, alpha);
                break;
            case MeshShape::Cylinder:
                DrawCylinder(mesh, alpha);
                break;
            case MeshShape::Box:
                DrawBox(mesh, alpha);
                break;
        }
    }

    void DrawSphere(const MeshRenderer& mesh, float alpha) {
        const Node& node = mesh.GetNode();
        glm::vec2 c;
        float depth;
        if (!proj_.Project(node.Position(), c, depth)) {
            return;
        }
        const glm::vec3 s = node.LossyScale();
        const float r = mesh.radius * std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)}) *
                        proj_.Ppu(depth);
        Ball(c, r, mesh.color, mesh.shininess, alpha);
    }

    void Ball(glm::vec2 c, float r, const Color& color, float shininess, float alpha) {
        constexpr int kRings = 6, kSeg = 28;
        const int base = batch_.Base();
        batch_.V(target_.Px(c), Shade(color, {0, 0, 1}, shininess, alpha));
        for (int ring = 1; ring <= kRings; ++ring) {
            const float rr = std::sin(static_cast<float>(ring) / kRings * 1.5707963f);
            for (int i = 0; i < kSeg; ++i) {
                const float a = static_cast<float>(i) / kSeg * 6.2831853f;
                const glm::vec2 d(std::cos(a) * rr, std::sin(a) * rr);
                const glm::vec3 n(d, std::sqrt(std::max(0.0f, 1.0f - rr * rr)));
                batch_.V(target_.Px(c + d * r), Shade(color, n, shininess, alpha));
            }
        }
        for (int i = 0; i < kSeg; ++i) {
            const int j = (i + 1) % kSeg;
            batch_.Tri(base, base + 1 + i, base + 1 + j);
        }
        for (int ring = 1; ring < kRings; ++ring) {
            const int in = base + 1 + (ring - 1) * kSeg, out = base + 1 + ring * kSeg;
            for (int i = 0; i < kSeg; ++i) {
                const int j = (i + 1) % kSeg;
                batch_.Tri(in + i, out + i, out + j);
                batch_.Tri(in + i, out + j, in + j);
            }
        }
    }

    void DrawCapsule(const MeshRenderer& mesh, float alpha) {
        const Node& node = mesh.GetNode();
        const glm::vec3 wa = node.TransformPoint(glm::vec3(0.0f, -mesh.length * 0.5f, 0.0f));
        const glm::vec3 wb = node.TransformPoint(glm::vec3(0.0f, mesh.length * 0.5f, 0.0f));
        glm::vec2 sa, sb;
        float da, db;
        if (!proj_.Project(wa, sa, da) || !proj_.Project(wb, sb, db)) {
            return;
        }
        const glm::vec3 s = node.LossyScale();
        const float rw = mesh.radius * std::max(std::abs(s.x), std::abs(s.z));
        const float ra = rw * proj_.Ppu(da), rb = rw * proj_.Ppu(db);
        glm::vec2 axis = sb - sa;
        const float len = glm::length(axis);
        if (len < 1e-3f) {
            Ball(sa, std::max(ra, rb), mesh.color, mesh.shininess, alpha);
            return;
        }
        axis /= len;
        const glm::vec2 perp(-axis.y, axis.x);
        const int strands = std::clamp(mesh.strands, 1, 4);
        const float k = 1.0f / (1.0f + 0.55f * static_cast<float>(strands - 1));
        for (int i = 0; i < strands; ++i) {
            const float offset =
                (static_cast<float>(i) - 0.5f * static_cast<float>(strands - 1)) * 1.55f * k;
            Tube(sa + perp * offset * ra, sb + perp * offset * rb, ra * k, rb * k, axis, perp,
                 mesh.color, mesh.shininess, alpha);
        }
    }

    // A tube with round ends: bands across the width, each running from one dome tip to the
    // other, shaded by the normal across the tube.
    void Tube(glm::vec2 a, glm::vec2 b, float ra, float rb, glm::vec2 axis, glm::vec2 perp,
              const Color& color, float shininess, float alpha) {
        constexpr int kBands = 14;
        const int base = batch_.Base();
        for (int i = 0; i <= kBands; ++i) {
            const float u = -1.0f + 2.0f * static_cast<float>(i) / kBands;
            const float e = std::sqrt(std::max(0.0f, 1.0f - u * u));
            const glm::vec3 n(perp * u, e);
            const SDL_Color body = Shade(color, n, shininess, alpha);
            const SDL_Color tipA =
                Shade(color, glm::normalize(n * 0.6f + glm::vec3(-axis, 0.0f) * 0.8f),
                      shininess * 0.5f, alpha);
            const SDL_Color tipB =
                Shade(color, glm::normalize(n * 0.6f + glm::vec3(axis, 0.0f) * 0.8f),
                      shininess * 0.5f, alpha);
            batch_.V(target_.Px(a - axis * ra * e + perp * u * ra), tipA);
            batch_.V(target_.Px(a - axis * ra * e * 0.55f + perp * u * ra), body);
            batch_.V(target_.Px(b + axis * rb * e * 0.55f + perp * u * rb), body);
            batch_.V(target_.Px(b + axis * rb * e + perp * u * rb), tipB);
        }
        for (int i = 0; i < kBands; ++i) {
            const int l0 = base + i * 4, l1 = base + (i + 1) * 4;
            for (int j = 0; j < 3; ++j) {
                batch_.Tri(l0 + j, l1 + j, l1 + j + 1);
                batch_.Tri(l0 + j, l1 + j + 1, l0 + j + 1);
            }
        }
    }

    // Flat-shaded convex polygon faces (world space), back faces culled.
    void Face(const glm::vec3* pts, int n, glm::vec3 normal, const Color& color, float alpha) {
        glm::vec3 centre(0.0f);
        for (int i = 0; i < n; ++i)
            centre += pts[i];
        centre /= static_cast<float>(n);
        if (!proj_.Facing(centre, normal)) {
            return;
        }
        const glm::vec3 light = glm::normalize(glm::vec3(-0.3f, 0.85f, -0.45f));
        const float k = 0.5f + 0.55f * std::max(0.0f, glm::dot(normal, light));
        const SDL_Color c = Scaled(color, k, 0.0f, alpha);
        const int base = batch_.Base();
        for (int i = 0; i < n; ++i) {
            glm::vec2 s;
            float depth;
            if (!proj_.Project(pts[i], s, depth)) {
                // Drop the vertices added so far for this face.
                return;
            }
            batch_.V(target_.Px(s), c);
        }
        for (int i = 1; i + 1 < n; ++i) {
            batch_.Tri(base, base + i, base + i + 1);
        }
    }

    void DrawCylinder(const MeshRenderer& mesh, float alpha) {
        const Node& node = mesh.GetNode();
        const int seg = std::clamp(mesh.segments, 3, 96);
        const float h = mesh.length * 0.5f;
        std::vector<glm::vec3> top(static_cast<size_t>(seg)), bottom(static_cast<size_t>(seg));
        for (int i = 0; i < seg; ++i) {
            const float a = static_cast<float>(i) / static_cast<float>(seg) * 6.2831853f;
            const float x = std::cos(a) * mesh.radius, z = std::sin(a) * mesh.radius;
            top[static_cast<size_t>(i)] = node.TransformPoint({x, h, z});
            bottom[static_cast<size_t>(i)] = node.TransformPoint({x, -h, z});
        }
        const glm::vec3 up = glm::normalize(node.TransformDirection({0, 1, 0}));
        // Sides first: with culling they never cover the cap that faces the viewer.
        for (int i = 0; i < seg; ++i) {
            const size_t a = static_cast<size_t>(i), b = static_cast<size_t>((i + 1) % seg);
            const glm::vec3 quad[4] = {bottom[a], bottom[b], top[b], top[a]};
            const float mid = (static_cast<float>(i) + 0.5f) / static_cast<float>(seg) * 6.2831853f;
            const glm::vec3 n =
                glm::normalize(node.TransformDirection({std::cos(mid), 0.0f, std::sin(mid)}));
            Face(quad, 4, n, mesh.color, alpha);
        }
        std::vector<glm::vec3> rev(bottom.rbegin(), bottom.rend());
        Face(rev.data(), seg, -up, mesh.color, alpha);
        Face(top.data(), seg, up, mesh.color, alpha);
    }

    void DrawBox(const MeshRenderer& mesh, float alpha) {
        const Node& node = mesh.GetNode();
        const glm::vec3 e = mesh.size * 0.5f;
        auto p = [&](float x, float y, float z) {
            return node.TransformPoint({x * e.x, y * e.y, z * e.z});
        };
        auto n = [&](float x, float y, float z) {
            return glm::normalize(node.TransformDirection({x, y, z}));
        };
        const glm::vec3 faces[6][4] = {
            {p(-1, -1, -1), p(1, -1, -1), p(1, 1, -1), p(-1, 1, -1)},
            {p(1, -1, 1), p(-1, -1, 1), p(-1, 1, 1), p(1, 1, 1)},
            {p(-1, -1, 1), p(-1, -1, -1), p(-1, 1, -1), p(-1, 1, 1)},
            {p(1, -1, -1), p(1, -1, 1), p(1, 1, 1), p(1, 1, -1)},
            {p(-1, 1, -1), p(1, 1, -1), p(1, 1, 1), p(-1, 1, 1)},
            {p(-1, -1, 1), p(1, -1, 1), p(1, -1, -1), p(-1, -1, -1)},
        };
        const glm::vec3 normals[6] = {n(0, 0, -1), n(0, 0, 1), n(-1, 0, 0),
                                      n(1, 0, 0),  n(0, 1, 0), n(0, -1, 0)};
        for (int i = 0; i < 6; ++i) {
            Face(faces[i], 4, normals[i], mesh.color, alpha);
        }
    }

    Renderer& owner_;
    Target target_;
    Batch batch_;
    Projector proj_;
    std::vector<WorldItem> run_;
    bool worldOnly_;
};

// --- renderer ----------------------------------------------------------------------------------

namespace {

// A soft round dot for particles that name no sprite.
SDL_Surface* MakeDot() {
    constexpr int kSize = 32;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        return nullptr;
    }
    auto* px = static_cast<Uint8*>(s->pixels);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f) / kSize * 2.0f - 1.0f;
            const float dy = (static_cast<float>(y) + 0.5f) / kSize * 2.0f - 1.0f;
            const float d = std::sqrt(dx * dx + dy * dy);
            const float a = std::clamp(1.0f - d, 0.0f, 1.0f);
            Uint8* p = px + y * s->pitch + x * 4;
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<Uint8>(std::pow(a, 0.8f) * 255.0f);
        }
    }
    return s;
}

struct Passes {
    std::map<int, std::pair<std::vector<Node*>, std::vector<Canvas*>>> layers;
};

Passes CollectPasses(World& world) {
    Passes passes;
    std::vector<Canvas*> canvases = world.Canvases();
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (Canvas* c : canvases) {
        if (c->IsActiveAndEnabled()) {
            passes.layers[c->sortingOrder].second.push_back(c);
        }
    }
    for (RenderLayer* rl : world.FindComponents<RenderLayer>()) {
        if (!rl->Enabled() || rl->GetNode().GetComponentInParent<Canvas>()) {
            continue;
        }
        passes.layers[rl->layer].first.push_back(&rl->GetNode());
    }
    return passes;
}

}  // namespace

Renderer::Renderer(SDL_Renderer* renderer, glm::vec2 logicalSize)
    : renderer_(renderer), logicalSize_(logicalSize), sprites_(renderer), texts_(renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0) {
        scaled_ = std::make_unique<ScaledCache>(renderer);
    }
    if (SDL_Surface* dot = MakeDot()) {
        sprites_.AddImage(kDotAtlas, dot);
        SDL_FreeSurface(dot);
    }
}

Renderer::~Renderer() = default;

void Renderer::DrawFrame(World& world) {
    // Atlases the frame needs start decoding side by side on workers during a first pass; the
    // frame is drawn again once they are in (only on a frame that was missing some).
    sprites_.SetDeferring(true);
    DrawFrameOnce(world);
    sprites_.SetDeferring(false);
    if (sprites_.FinishLoads()) {
        DrawFrameOnce(world);
    }
    texts_.EndFrame();
    if (scaled_) {
        scaled_->EndFrame();
    }
}

void Renderer::DrawFrameOnce(World& world) {
    stats_ = RenderStats{};
    SDL_RenderSetClipRect(renderer_, nullptr);
    const SDL_Color c = ToSdl(clearColor, 1.0f);
    // Black bars around the letterboxed screen, the sky colour on it. Without bars one clear
    // does (a full-screen fill costs as much again on the software renderer).
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    SDL_Rect viewport{0, 0, 0, 0};
    SDL_RenderGetViewport(renderer_, &viewport);
    float scaleX = 1.0f, scaleY = 1.0f;
    SDL_RenderGetScale(renderer_, &scaleX, &scaleY);
    const bool letterboxed = viewport.x != 0 || viewport.y != 0 ||
                             std::lround(static_cast<float>(viewport.w) * scaleX) != outW ||
                             std::lround(static_cast<float>(viewport.h) * scaleY) != outH;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    if (letterboxed) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, 255);
        const SDL_Rect screen{0, 0, static_cast<int>(logicalSize_.x),
                              static_cast<int>(logicalSize_.y)};
        SDL_RenderFillRect(renderer_, &screen);
    } else {
        SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, 255);
        SDL_RenderClear(renderer_);
    }
    Target target{logicalSize_, logicalSize_};
    FrameDrawer drawer(*this, target, false);
    const Passes passes = CollectPasses(world);
    for (const auto& [layer, pass] : passes.layers) {
        drawer.DrawLayer(world, layer, pass.first, pass.second, Camera::ForLayer(world, layer));
    }
    drawer.Finish();
}

SDL_Surface* Renderer::RenderCamera(World& world, Camera& camera, int width, int height,
                                    bool fourBitChannels) {
    SDL_Texture* rt = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_TARGET, width, height);
    if (!rt) {
        spdlog::warn("render to texture: {}", SDL_GetError());
        return nullptr;
    }
    SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
    SDL_SetRenderTarget(renderer_, rt);
    SDL_RenderSetClipRect(renderer_, nullptr);
    const Color bg = camera.clearColor.value_or(Color{0.0f, 0.0f, 0.0f, 0.0f});
    const SDL_Color c = ToSdl(bg, 1.0f);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_RenderClear(renderer_);
    {
        const glm::vec2 size(static_cast<float>(width), static_cast<float>(height));
        FrameDrawer drawer(*this, Target{size, size}, true);
        const Passes passes = CollectPasses(world);
        auto it = passes.layers.find(camera.layer);
        if (it != passes.layers.end()) {
            std::optional<Color> keep = camera.clearColor;
            camera.clearColor.reset();  // already cleared above
            drawer.DrawLayer(world, camera.layer, it->second.first, it->second.second, &camera);
            camera.clearColor = keep;
        }
        drawer.Finish();
    }
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (out && SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, out->pixels,
                                    out->pitch) != 0) {
        spdlog::warn("render to texture: cannot read pixels: {}", SDL_GetError());
        SDL_FreeSurface(out);
        out = nullptr;
    }
    SDL_SetRenderTarget(renderer_, previous);
    SDL_DestroyTexture(rt);
    if (out && fourBitChannels) {
        QuantiseTo4BitChannels(out);
    }
    return out;
}

bool Renderer::RenderCameraToPng(World& world, Camera& camera, const std::string& file, int width,
                                 int height, bool fourBitChannels) {
    SDL_Surface* s = RenderCamera(world, camera, width, height, fourBitChannels);
    if (!s) {
        return false;
    }
    const bool ok = SavePng(s, file);
    SDL_FreeSurface(s);
    return ok;
}

void QuantiseTo4BitChannels(SDL_Surface* s) {
    if (!s || s->format->BytesPerPixel != 4) {
        return;
    }
    for (int y = 0; y < s->h; ++y) {
        auto* row = static_cast<Uint8*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < s->w * 4; ++x) {
            row[x] = static_cast<Uint8>((row[x] >> 4) * 17);
        }
    }
}

bool SavePng(SDL_Surface* surface, const std::string& file) {
    std::error_code ec;
    const std::filesystem::path path(file);
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), ec);
    }
    if (IMG_SavePNG(surface, file.c_str()) != 0) {
        spdlog::warn("cannot write {}: {}", file, IMG_GetError());
        return false;
    }
    return true;
}

}  // namespace bz
