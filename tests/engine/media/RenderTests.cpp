/*
 * Draws small worlds with a headless renderer and checks single pixels or counts of them, covering
 * order, fading, filling, text, sprites and textures. The drawing tests build nodes in the
 * fixture's world, call Draw and then read the picture, so a changed property shows only after the
 * next Draw. UI positions and camera screen points count y upwards from the bottom of a 1080 by
 * 1920 screen, while pixels count it downwards from the top. The remaining tests compare the PNG
 * decoder with SDL_image and check camera projections, atlas index parsing and the driver's
 * screenshot command.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/EngineClock.h"
#include "engine/Loop.h"
#include "engine/World.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/backend/headless/HeadlessRenderer.h"
#include "engine/driver/Driver.h"
#include "engine/render/Atlas.h"
#include "engine/render/Camera.h"
#include "engine/render/PngDecoder.h"
#include "engine/render/WorldRenderers.h"
#include "numbers/JsonLimits.h"
#include "support/TestSupport.h"

namespace bz {
namespace {

// Colour of a pixel, rounded to 0..255 per channel.
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
// Adds a half before the cast truncates, so channels round to the nearest step: 0.5 gives 127.5 +
// 0.5 = 128. Tests can then compare solid colours exactly.
Rgb At(const HeadlessRenderer& h, int x, int y) {
    const Color c = h.Pixel(x, y);
    return Rgb{static_cast<int>(c.r * 255 + 0.5f), static_cast<int>(c.g * 255 + 0.5f),
               static_cast<int>(c.b * 255 + 0.5f)};
}
// Lets a failed expectation print the colour as numbers.
std::ostream& operator<<(std::ostream& o, const Rgb& c) {
    return o << "(" << c.r << "," << c.g << "," << c.b << ")";
}

// A solid square (an image without sprite) centred at a UI-space point.
Image& Square(Node& parent, const char* name, glm::vec2 centre, float size, Color color) {
    Node& n = parent.CreateChild(name);
    RectTransform rect;
    rect.anchorMin = rect.anchorMax = glm::vec2(0.0f);
    rect.sizeDelta = glm::vec2(size);
    n.SetRect(rect);
    n.SetLocalPosition(glm::vec3(centre, 0.0f));
    Image& img = n.AddComponent<Image>();
    img.color = color;
    return img;
}

// Each test gets a new world and renderer, so caches and their counters start empty. Objects a
// test creates on its stack are destroyed before this world, which they may refer to.
class RenderTest : public ::testing::Test {
protected:
    World world;
    HeadlessRenderer headless;
    const Color red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1};
};

TEST_F(RenderTest, LayersThenHierarchyDecideWhatIsOnTop) {
    ASSERT_TRUE(headless.Ok());
    Node& high = CreateCanvas(world, "High", 4);
    Node& low = CreateCanvas(world, "Low", 3);
    Square(low, "A", {100, 1820}, 100, red);    // top-left corner of the screen
    Square(low, "B", {150, 1820}, 100, green);  // later sibling: over A
    Square(high, "C", {400, 1820}, 100, blue);
    Square(low, "D", {400, 1820}, 100, red);  // lower layer: under C although created later
    headless.Draw(world);
    // A covers x 50 to 150 and B covers 100 to 200, so x 80 shows A alone and x 120 lies where
    // they overlap.
    EXPECT_EQ(At(headless, 80, 100), (Rgb{255, 0, 0}));
    EXPECT_EQ(At(headless, 120, 100), (Rgb{0, 255, 0}));
    EXPECT_EQ(At(headless, 400, 100), (Rgb{0, 0, 255}));
    // Moving B to the front of the sibling list makes it draw first, so A now covers the shared
    // strip.
    low.Find("B")->SetAsFirstSibling();
    headless.Draw(world);
    EXPECT_EQ(At(headless, 120, 100), (Rgb{255, 0, 0}));
}

TEST_F(RenderTest, CanvasGroupAlphaFadesChildrenAndInactiveNodesVanish) {
    Node& canvas = CreateCanvas(world, "C", 3);
    Node& group = canvas.CreateChild("Group");
    // Anchors at opposite corners with no extra size make the group exactly as large as the
    // canvas. The children's lower left anchors then mean the same positions as on the canvas
    // itself.
    RectTransform full;
    full.anchorMin = glm::vec2(0.0f);
    full.anchorMax = glm::vec2(1.0f);
    full.sizeDelta = glm::vec2(0.0f);
    group.SetRect(full);
    CanvasGroup& g = group.AddComponent<CanvasGroup>();
    g.alpha = 0.5f;
    Square(group, "W", {100, 1820}, 100, Color{1, 1, 1, 1});
    Square(canvas, "Hidden", {400, 1820}, 100, red).GetNode().SetActive(false);
    // Black shows through wherever nothing is drawn, so white at half alpha blends to about 128
    // and the hidden square leaves pure zeros.
    headless.GetRenderer().clearColor = Color{0, 0, 0, 1};
    headless.Draw(world);
    const Rgb half = At(headless, 100, 100);
    EXPECT_NEAR(half.r, 128, 2);
    EXPECT_EQ(At(headless, 400, 100), (Rgb{0, 0, 0}));
    // Alpha is read again at the next draw, so the same nodes can vanish without being rebuilt.
    g.alpha = 0.0f;
    headless.Draw(world);
    EXPECT_EQ(At(headless, 100, 100), (Rgb{0, 0, 0}));
}

// The camera stands at z -1000 and looks along positive z. Near is 1000 away and Far 1200, which
// is the reverse of what the order of siblings would give.
TEST_F(RenderTest, WorldObjectsSortBackToFrontAcrossHierarchy) {
    Node& scene = world.CreateNode("Scene");
    scene.AddComponent<RenderLayer>().layer = 1;
    Node& cam = scene.CreateChild("Cam");
    cam.SetLocalPosition({0, 0, -1000});
    // The camera's layer has to match the scene's RenderLayer for it to show these nodes.
    cam.AddComponent<Camera>().layer = 1;
    auto ball = [&](const char* name, float z, Color c) {
        Node& n = scene.CreateChild(name);
        n.SetLocalPosition({0, 0, z});
        MeshRenderer& m = n.AddComponent<MeshRenderer>();
        m.shape = MeshShape::Sphere;
        m.radius = 100.0f;
        m.color = c;
        m.shininess = 0.0f;
    };
    ball("Near", 0.0f, red);  // first in the hierarchy but nearer: drawn last
    ball("Far", 200.0f, blue);
    headless.Draw(world);
    // The camera's axis meets the middle of the screen, where both spheres lie. No blue at all
    // means that Far is fully covered there.
    const Rgb centre = At(headless, 540, 960);
    EXPECT_GT(centre.r, 100);
    EXPECT_EQ(centre.b, 0);
}

// A prop whose pivot sits at its foot stands on its node: the picture is above it.
TEST_F(RenderTest, SpritesStandOnTheirFootPivot) {
    Node& scene = world.CreateNode("Scene");
    scene.AddComponent<RenderLayer>().layer = 1;
    Node& cam = scene.CreateChild("Cam");
    cam.SetLocalPosition({0, 0, -1000});
    cam.AddComponent<Camera>().layer = 1;
    headless.GetRenderer().clearColor = Color{0, 0, 0, 1};
    Node& tree = scene.CreateChild("Tree");
    SpriteRenderer& sr = tree.AddComponent<SpriteRenderer>();
    // No pivot is set here, so the foot position comes from the atlas entry of the sprite.
    sr.sprite = SpriteRef{"IslandPropsAtlas", "tree_round"};
    sr.size = glm::vec2(200.0f, 400.0f);
    headless.Draw(world);
    int above = 0, below = 0;
    // Takes 38 samples up and 38 down the column through the node, from 20 to 390 pixels away.
    // More than 10 must hit the picture above, which leaves room for transparent gaps, and
    // starting at 20 skips most of the foot.
    for (int dy = 20; dy < 400; dy += 10) {
        above += At(headless, 540, 960 - dy) != Rgb{0, 0, 0};
        below += At(headless, 540, 960 + dy) != Rgb{0, 0, 0};
    }
    EXPECT_GT(above, 10);
    EXPECT_LE(below, 2);  // the foot itself
}

TEST_F(RenderTest, FilledImagesShowOnlyTheirFraction) {
    Node& canvas = CreateCanvas(world, "C", 3);
    headless.GetRenderer().clearColor = Color{0, 0, 0, 1};
    // The square covers x 50 to 250 and pixel rows 50 to 250. Half of it filled from the left ends
    // at x 150, so x 100 is painted and x 200 is not.
    Image& h = Square(canvas, "H", {150, 1770}, 200, red);
    h.type = ImageType::Filled;
    h.fillMethod = FillMethod::Horizontal;
    h.fillAmount = 0.5f;
    // The middle of this square is pixel (500, 150). A quarter turn from the top covers only what
    // lies right of and above it, and the three probes sit in three different quarters.
    Image& r = Square(canvas, "R", {500, 1770}, 200, green);
    r.type = ImageType::Filled;
    r.fillMethod = FillMethod::Radial360;
    r.fillOrigin = 2;      // top
    r.fillAmount = 0.25f;  // clockwise from 12 to 3 o'clock
    headless.Draw(world);
    EXPECT_EQ(At(headless, 100, 150), (Rgb{255, 0, 0}));
    EXPECT_EQ(At(headless, 200, 150), (Rgb{0, 0, 0}));
    EXPECT_EQ(At(headless, 560, 110), (Rgb{0, 255, 0}));  // upper right quarter
    EXPECT_EQ(At(headless, 440, 110), (Rgb{0, 0, 0}));    // upper left
    EXPECT_EQ(At(headless, 560, 200), (Rgb{0, 0, 0}));    // lower right
}

// The cache key is the content plus the style that changes glyph shapes. Anything applied while
// drawing, such as tint or position, must not cause another rasterisation, since that is the
// costly step.
TEST_F(RenderTest, TextIsRasterisedOncePerContentAndStyle) {
    Node& canvas = CreateCanvas(world, "C", 3);
    Node& n = canvas.CreateChild("Label");
    n.EnsureRect().sizeDelta = glm::vec2(600, 100);
    Text& t = n.AddComponent<Text>();
    t.text = "Hello";
    TextCache& cache = headless.GetRenderer().Texts();
    headless.Draw(world);
    // An unchanged second frame must take the picture from the cache.
    headless.Draw(world);
    EXPECT_EQ(cache.Rasterised(), 1);
    t.color = red;  // colour only tints
    n.SetLocalPosition({10, 0, 0});
    headless.Draw(world);
    EXPECT_EQ(cache.Rasterised(), 1);
    t.text = "World";
    headless.Draw(world);
    EXPECT_EQ(cache.Rasterised(), 2);
    // A new size is a new key, so World is rasterised again and the count reaches 3.
    t.fontSize = 20;
    headless.Draw(world);
    t.text = "Hello";
    // This is the size the label began with. With the old text restored too, the key equals the
    // first one, so the count stays at 3 and an entry must survive while others are in use.
    t.fontSize = 40;
    headless.Draw(world);  // back to the first: still cached
    EXPECT_EQ(cache.Rasterised(), 3);
    // Frames two, three and six find their text in the cache. The bound is a minimum because a
    // frame may look the text up more than once.
    EXPECT_GE(cache.Hits(), 3);
}

TEST_F(RenderTest, TextShowsItsColourInsideItsRect) {
    Node& canvas = CreateCanvas(world, "C", 3);
    headless.GetRenderer().clearColor = Color{0, 0, 0, 1};
    Node& n = canvas.CreateChild("Label");
    // The label sits in the middle of the canvas, so its 300 units of height cover pixel rows 810
    // to 1110 around 960.
    n.EnsureRect().sizeDelta = glm::vec2(1000, 300);
    Text& t = n.AddComponent<Text>();
    t.text = "MMMMMMMM";
    t.fontSize = 120;
    t.color = green;
    headless.Draw(world);
    int greenPixels = 0, outside = 0;
    // Looking at every fourth pixel both ways keeps the scan short. Green above 200 counts only
    // solid glyph parts and ignores soft edges, while a single such pixel beyond the rows of the
    // rect fails the test.
    for (int y = 0; y < 1920; y += 4) {
        for (int x = 0; x < 1080; x += 4) {
            if (At(headless, x, y).g > 200) {
                (y > 810 && y < 1110 ? greenPixels : outside) += 1;
            }
        }
    }
    EXPECT_GT(greenPixels, 500);
    EXPECT_EQ(outside, 0);
}

// Text is made in two stages: the font is rasterised for a content and style, then a look with its
// outline or shadow is composed from that. The two counters are checked apart to show which stage
// a change repeats.
TEST_F(RenderTest, OutlineAndShadowAreComposedOncePerLookAndShowAroundTheFill) {
    Node& canvas = CreateCanvas(world, "C", 3);
    headless.GetRenderer().clearColor = Color{0, 0, 0, 1};
    Node& n = canvas.CreateChild("Label");
    n.EnsureRect().sizeDelta = glm::vec2(1000, 300);
    Text& t = n.AddComponent<Text>();
    t.text = "MMMM";
    t.fontSize = 120;
    t.color = green;
    t.outline.enabled = true;
    t.outline.color = red;
    t.outline.distance = glm::vec2(6, 6);
    TextCache& cache = headless.GetRenderer().Texts();
    headless.Draw(world);
    headless.Draw(world);
    EXPECT_EQ(cache.Rasterised(), 1);
    EXPECT_EQ(cache.Composed(), 1);
    // Counts matching pixels on a grid of every second one, in rows 800 to 1120, which hold the
    // whole label.
    auto count = [&](auto pred) {
        int k = 0;
        for (int y = 800; y < 1120; y += 2) {
            for (int x = 0; x < 1080; x += 2) {
                k += pred(At(headless, x, y)) ? 1 : 0;
            }
        }
        return k;
    };
    // Fill and outline have different pure colours. Asking for one channel high and the other low
    // leaves out the blended edge between them.
    EXPECT_GT(count([](Rgb c) { return c.g > 200 && c.r < 50; }), 500);  // the fill
    EXPECT_GT(count([](Rgb c) { return c.r > 200 && c.g < 50; }), 300);  // the outline around it
    // A new look composes again but never reaches for the font; a known look is reused.
    t.outline.color = blue;
    headless.Draw(world);
    EXPECT_EQ(cache.Composed(), 2);
    EXPECT_GT(count([](Rgb c) { return c.b > 200 && c.r < 50; }), 300);
    // No red may remain, otherwise the old outline would still be part of the new picture.
    EXPECT_EQ(count([](Rgb c) { return c.r > 200 && c.g < 50; }), 0);
    // Going back to red must find the first composition, so both looks have to stay cached side by
    // side.
    t.outline.color = red;
    headless.Draw(world);
    EXPECT_EQ(cache.Composed(), 2);
    // A shadow lands on its side only: below the text, not above it.
    t.outline.enabled = false;
    // With the outline off and a green fill, white can come only from the shadow.
    t.shadow.enabled = true;
    t.shadow.color = Color{1, 1, 1, 1};
    // Offsets count y upwards, so -20 moves the shadow down, towards larger pixel rows.
    t.shadow.distance = glm::vec2(0, -20);
    headless.Draw(world);
    EXPECT_EQ(cache.Rasterised(), 1);
    int topWhite = 0, bottomWhite = 0;
    for (int x = 0; x < 1080; ++x) {
        // Scans every pixel, because the fill hides most of the shadow and only a narrow part
        // stays visible.
        for (int y = 800; y < 1120; ++y) {
            const Rgb c = At(headless, x, y);
            if (c.r > 200 && c.g > 200 && c.b > 200) {
                (y < 960 ? topWhite : bottomWhite) += 1;
            }
        }
    }
    EXPECT_GT(bottomWhite, 100);
    // Some white may show in the upper half, inside the gaps of the letters, so the test asks for
    // a clear imbalance and not for zero.
    EXPECT_LT(topWhite, bottomWhite / 4);
}

// Three atlases are first needed in the same frame. The single draw must finish all their loads
// before it paints, or a picture would be missing from its first frame.
TEST_F(RenderTest, AtlasesOfAFrameDecodeTogetherAndDrawInThatFrame) {
    Node& canvas = CreateCanvas(world, "C", 3);
    headless.GetRenderer().clearColor = Color{0, 0, 0, 1};
    const char* atlases[3] = {"AnimalAtlas", "CommonAtlas", "MenuViewAtlas"};
    const char* sprites[3] = {"panda", "btn_green", "grid_grey"};
    for (int i = 0; i < 3; ++i) {
        Node& n = canvas.CreateChild(atlases[i]);
        RectTransform rect;
        rect.anchorMin = rect.anchorMax = glm::vec2(0.0f);
        rect.sizeDelta = glm::vec2(200.0f);
        n.SetRect(rect);
        // Centres lie at x 200, 500 and 800. Height 960 is the middle of the screen, so it is the
        // same number counted from either edge.
        n.SetLocalPosition({200.0f + 300.0f * i, 960.0f, 0.0f});
        n.AddComponent<Image>().sprite = SpriteRef{atlases[i], sprites[i]};
    }
    headless.Draw(world);
    // Checked before the pixels: a load left waiting would mean that the frame was drawn without
    // it.
    EXPECT_FALSE(headless.GetRenderer().Sprites().HasPendingLoads());
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(At(headless, 200 + 300 * i, 960), (Rgb{0, 0, 0})) << atlases[i];
    }
    // Outside a frame a lookup loads at once.
    SpriteCache& cache = headless.GetRenderer().Sprites();
    // This atlas was not used by the frame, so the lookup has to load it by itself and return a
    // usable sprite with nothing left waiting.
    const ResolvedSprite rs = cache.Resolve(SpriteRef{"IslandPropsAtlas", "tree_round"});
    EXPECT_TRUE(rs);
    EXPECT_FALSE(cache.HasPendingLoads());
}

// SDL's software filler overflows on big triangles that sample far into a big texture; such
// pictures must still draw whole, turned or mirrored.
TEST_F(RenderTest, BigTurnedPicturesFromBigTexturesDrawWhole) {
    Node& canvas = CreateCanvas(world, "C", 3);
    headless.GetRenderer().clearColor = Color{0, 0, 0, 1};
    SDL_Surface* big = SDL_CreateRGBSurfaceWithFormat(0, 2048, 2048, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(big, nullptr);
    // One solid colour makes any pixel that is not pure green a sign of a gap or of wrong
    // sampling.
    SDL_FillRect(big, nullptr, SDL_MapRGBA(big->format, 0, 255, 0, 255));
    ASSERT_TRUE(headless.GetRenderer().Sprites().AddImage("Test/big", big));
    // The test gives up its own reference before the first draw, so drawing must work from what
    // the cache holds.
    SDL_FreeSurface(big);
    Node& n = canvas.CreateChild("Big");
    RectTransform rect;
    rect.anchorMin = rect.anchorMax = glm::vec2(0.0f);
    rect.sizeDelta = glm::vec2(1400.0f);
    n.SetRect(rect);
    n.SetLocalPosition({540.0f, 960.0f, 0.0f});
    // The image is found by the path it was added under, with the last part of that path as the
    // sprite name.
    n.AddComponent<Image>().sprite = SpriteRef{"Test/big", "big"};
    struct Case {
        float degrees;
        glm::vec3 scale;
    };
    // Two turns, one of them enlarged, then a mirror along each axis. A negative scale reverses
    // the corner order of the triangles, which a plain turn does not.
    for (const Case& c : {Case{120.0f, {1, 1, 1}}, Case{30.0f, {1.3f, 1.3f, 1}},
                          Case{0.0f, {-1.3f, 1.3f, 1}}, Case{0.0f, {1.3f, -1.3f, 1}}}) {
        n.SetLocalEulerAngles({0.0f, 0.0f, c.degrees});
        n.SetLocalScale(c.scale);
        headless.Draw(world);
        // Every pixel well inside: a seam between the pieces would let the black through.
        int holes = 0;
        // The window of 600 by 600 is centred on the picture and its corners are 424 pixels from
        // the middle. The 1400 square reaches at least 700 in each direction at any angle, so its
        // edges never enter the window.
        for (int y = 660; y < 1260; ++y) {
            for (int x = 240; x < 840; ++x) {
                holes += At(headless, x, y) != Rgb{0, 255, 0};
            }
        }
        EXPECT_EQ(holes, 0) << c.degrees << " degrees, scale " << c.scale.x;
    }
}

// Our PNG decoder against SDL_image, for both channel counts and every row filter libpng picks
// for a noisy, smooth and flat picture; broken files are refused without harm.
TEST(PngDecoderTest, MatchesSdlImageAndRefusesBrokenFiles) {
    const test::TempDir scratch("png");
    const auto& dir = scratch.path();
    // RGBA saves a file with alpha and RGB24 one without, and the decoder must return four bytes
    // per pixel for both.
    for (Uint32 format : {SDL_PIXELFORMAT_RGBA32, SDL_PIXELFORMAT_RGB24}) {
        SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, 61, 47, 32, format);
        ASSERT_NE(src, nullptr);
        // A fixed seed makes the noise, and so the file, the same on each run. The top byte is
        // used because the low bits of such a generator repeat quickly.
        uint32_t seed = 7;
        for (int y = 0; y < src->h; ++y) {
            // Rows start at multiples of pitch, which may be larger than the pixels of a row, so
            // the padding must be stepped over.
            auto* row = static_cast<Uint8*>(src->pixels) + y * src->pitch;
            for (int x = 0; x < src->w * src->format->BytesPerPixel; ++x) {
                seed = seed * 1664525u + 1013904223u;
                row[x] = y < 15   ? static_cast<Uint8>(seed >> 24)
                         : y < 30 ? static_cast<Uint8>(x * 3 + y * 5)
                                  : Uint8{200};
            }
        }
        const std::string file = (dir / "p.png").string();
        ASSERT_EQ(IMG_SavePNG(src, file.c_str()), 0);
        SDL_FreeSurface(src);
        std::ifstream in(file, std::ios::binary);
        // The inner parentheses keep this from being read as a function declaration, and the empty
        // braces stand for the end of the stream.
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        std::string error;
        auto header = ReadPngHeader(bytes, error);
        ASSERT_TRUE(header) << error;
        // The caller supplies the buffer at the size the header asks for. Pixels come back at its
        // start, packed without padding, which is how the comparison below reads them.
        std::vector<uint8_t> out(header->ScratchBytes());
        ASSERT_TRUE(DecodePng(bytes, *header, out.data(), out.size(), error)) << error;
        SDL_Surface* ref = IMG_Load(file.c_str());
        ASSERT_NE(ref, nullptr);
        // Both results are compared as ARGB8888 with plain alpha. The pixels are not multiplied by
        // it, which the translucent rows of the RGBA picture would reveal.
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(ref, SDL_PIXELFORMAT_ARGB8888, 0);
        int wrong = 0;
        for (int y = 0; y < argb->h; ++y) {
            // Compares row by row, since SDL's rows may have padding and the decoder's do not. The
            // sum counts wrong rows, not bytes.
            wrong += std::memcmp(static_cast<Uint8*>(argb->pixels) + y * argb->pitch,
                                 out.data() + y * argb->w * 4, argb->w * 4) != 0;
        }
        EXPECT_EQ(wrong, 0) << SDL_GetPixelFormatName(format);
        SDL_FreeSurface(argb);
        SDL_FreeSurface(ref);

        std::vector<uint8_t> broken = bytes;
        // Cut in half, the file still has its valid header, so it is the decoding itself that must
        // notice the missing data.
        broken.resize(broken.size() / 2);
        EXPECT_FALSE(DecodePng(broken, *header, out.data(), out.size(), error));
        broken = bytes;
        // Starting at 60 leaves the signature and header intact, and stopping 20 bytes early
        // spares the end marker. The damage thus falls between them, where checksums or
        // decompression must catch it.
        for (size_t i = 60; i < broken.size() - 20; i += 7) {
            broken[i] ^= 0x5a;
        }
        EXPECT_FALSE(DecodePng(broken, *header, out.data(), out.size(), error));
        // The file is good here but the buffer is one byte short. The decoder must refuse before
        // it could write past the end.
        EXPECT_FALSE(DecodePng(bytes, *header, out.data(), out.size() - 1, error));
    }
    std::string error;
    const std::vector<uint8_t> notPng = {'G', 'I', 'F', '8', '9', 'a'};
    EXPECT_FALSE(ReadPngHeader(notPng, error));
    std::filesystem::remove_all(dir);
}

TEST(CameraTest, ProjectionsRoundTripAndHitTheRectPlane) {
    World world;
    Node& camNode = world.CreateNode("Cam");
    camNode.SetPosition({0, 0, -1000});
    Camera& cam = camNode.AddComponent<Camera>();
    cam.fieldOfView = 60.0f;
    // The origin is the screen centre; a point 1000 in front sits at depth 1000.
    const glm::vec3 c = cam.WorldToScreenPoint({0, 0, 0});
    EXPECT_NEAR(c.x, 540.0f, 1e-3f);
    EXPECT_NEAR(c.y, 960.0f, 1e-3f);
    EXPECT_NEAR(c.z, 1000.0f, 1e-3f);
    // Upwards and to the right in the world is upwards and to the right on screen.
    const glm::vec3 ur = cam.WorldToScreenPoint({100, 100, 0});
    EXPECT_GT(ur.x, 540.0f);
    EXPECT_GT(ur.y, 960.0f);
    // The points lie on both sides of the axis and at depths 1050 and 1700. The third screen
    // coordinate carries the depth, and without it the way back would not be unique.
    for (glm::vec3 p : {glm::vec3(100, -250, 50), glm::vec3(-400, 300, 700)}) {
        const glm::vec3 s = cam.WorldToScreenPoint(p);
        const glm::vec3 back = cam.ScreenToWorldPoint(s);
        EXPECT_NEAR(glm::distance(back, p), 0.0f, 0.05f);
    }
    // Screen-to-world on a rect's plane (as a drag does), through the camera and without one.
    Node& board = world.CreateNode("Board");
    board.SetPosition({0, 0, 200});
    glm::vec3 hit;
    // The ray through the screen point is cut with the board's plane at z 200. Projecting the hit
    // again must give the same point, which proves x and y as well as z.
    ASSERT_TRUE(ScreenPointToWorldPointInRectangle(board, {700, 1100}, &cam, hit));
    EXPECT_NEAR(hit.z, 200.0f, 1e-3f);
    const glm::vec3 again = cam.WorldToScreenPoint(hit);
    EXPECT_NEAR(again.x, 700.0f, 0.01f);
    EXPECT_NEAR(again.y, 1100.0f, 0.01f);
    // Without a camera, screen and world coordinates are the same, so x and y pass through
    // unchanged.
    ASSERT_TRUE(ScreenPointToWorldPointInRectangle(board, {700, 1100}, nullptr, hit));
    EXPECT_EQ(glm::vec2(hit), glm::vec2(700, 1100));
    // Orbiting the camera's pivot by 180 degrees mirrors the screen.
    Node& pivot = world.CreateNode("Pivot");
    // The pivot is at the origin, so the half turn carries the camera to z 1000 looking back.
    // World x 100 then appears left of the middle.
    camNode.SetParent(&pivot);
    pivot.SetLocalEulerAngles({0, 180, 0});
    EXPECT_LT(cam.WorldToScreenPoint({100, 0, 0}).x, 540.0f);
    cam.orthographic = true;
    cam.orthographicSize = 960.0f;
    // The orthographic size is half the height seen: 1920 pixels / (2 * 960) units = 1. The depth
    // of 5 has no influence, unlike in perspective.
    EXPECT_NEAR(cam.PixelsPerUnit(5.0f), 1.0f, 1e-5f);
}

TEST(CameraTest, ForLayerFindsTheEnabledCamera) {
    World world;
    Camera& a = world.CreateNode("A").AddComponent<Camera>();
    a.layer = 2;
    EXPECT_EQ(Camera::ForLayer(world, 2), &a);
    // A layer without a camera gives null and not some other camera, so callers have to check the
    // result.
    EXPECT_EQ(Camera::ForLayer(world, 1), nullptr);
    a.SetEnabled(false);
    EXPECT_EQ(Camera::ForLayer(world, 2), nullptr);
}

TEST_F(RenderTest, RenderToTextureWritesA512PngWith4BitChannels) {
    Node& scene = world.CreateNode("Scene");
    scene.AddComponent<RenderLayer>().layer = 5;
    Node& camNode = scene.CreateChild("Capture");
    camNode.SetLocalPosition({0, 0, -600});
    Camera& cam = camNode.AddComponent<Camera>();
    // The capture uses its own layer number, shared with the scene's RenderLayer, so the piece is
    // in view of this camera.
    cam.layer = 5;
    Node& piece = scene.CreateChild("Piece");
    piece.SetLocalEulerAngles({0, 0, 30});
    MeshRenderer& m = piece.AddComponent<MeshRenderer>();
    m.radius = 40.0f;
    m.length = 300.0f;
    m.color = Color{0.9f, 0.3f, 0.5f, 1.0f};
    const test::TempDir scratch("rtt");
    const auto file = scratch.path() / "level_1.png";
    ASSERT_TRUE(headless.GetRenderer().RenderCameraToPng(world, cam, file.string()));
    SDL_Surface* png = IMG_Load(file.string().c_str());
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->w, 512);
    EXPECT_EQ(png->h, 512);
    // Converting gives a known byte order of R, G, B, A, whatever format the file was loaded as,
    // so alpha is at offset 3.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_RGBA32, 0);
    int opaque = 0, off4Bit = 0;
    for (int y = 0; y < 512; ++y) {
        const auto* row = static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch;
        for (int x = 0; x < 512 * 4; ++x) {
            // A 4 bit value v from 0 to 15 widens to v * 17, for example 3 to 51 and 15 to 255.
            // Any remainder means that a channel kept finer steps, and alpha is checked too.
            off4Bit += row[x] % 17 != 0;
        }
        for (int x = 0; x < 512; ++x) {
            opaque += row[x * 4 + 3] == 255;
        }
    }
    EXPECT_GT(opaque, 5000);           // the piece
    EXPECT_LT(opaque, 512 * 512 / 2);  // on a clear background
    EXPECT_EQ(off4Bit, 0);
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(png);
}

// The index is parsed as input that may be damaged: each failure must come back as an empty result
// with a reason in error.
TEST(AtlasTest, ParsesIndexAndNamesAtlases) {
    std::string error;
    auto index = AtlasIndex::Parse(
        R"({"image":"A.png","width":64,"height":32,"sprites":{
            "btn":{"x":1,"y":2,"w":30,"h":20,"border":[4,5,6,7]},"dot":{"x":0,"y":0,"w":4,"h":4},
            "tree":{"x":0,"y":0,"w":8,"h":8,"pivot":[0.25,0.9]}}})",
        error);
    ASSERT_TRUE(index) << error;
    ASSERT_NE(index->Find("btn"), nullptr);
    EXPECT_EQ(index->Find("btn")->border, glm::vec4(4, 5, 6, 7));
    EXPECT_FALSE(index->Find("dot")->HasBorder());
    EXPECT_EQ(index->Find("dot")->pivot, glm::vec2(0.5f, 0.5f));
    // A foot near the bottom of the picture (from the top left) is near the bottom y up too.
    EXPECT_FLOAT_EQ(index->Find("tree")->pivot.x, 0.25f);
    // The file counts the pivot from the top and the engine from the bottom, so 0.9 becomes 1 -
    // 0.9 = 0.1. The tolerance covers the rounding of that subtraction.
    EXPECT_NEAR(index->Find("tree")->pivot.y, 0.1f, 1e-6f);
    EXPECT_FALSE(AtlasIndex::Parse("[1,2]", error));
    // A sprite without width has no area to draw and is refused.
    EXPECT_FALSE(AtlasIndex::Parse(R"({"sprites":{"a":{"x":0,"y":0,"w":0,"h":1}}})", error));
    EXPECT_FALSE(AtlasIndex::Parse(R"({"sprites":{"a":{"x":"no"}}})", error));
    // Huge, fractional, negative or outside the picture: errors, never a wild conversion.
    for (const char* bad :
         {R"({"sprites":{"a":{"x":1.6e24,"y":0,"w":4,"h":4}}})",
          R"({"sprites":{"a":{"x":0.5,"y":0,"w":4,"h":4}}})",
          R"({"sprites":{"a":{"x":-1,"y":0,"w":4,"h":4}}})",
          R"({"width":8,"height":8,"sprites":{"a":{"x":6,"y":0,"w":4,"h":4}}})",
          R"({"sprites":{"a":{"x":0,"y":0,"w":4,"h":4,"pivot":[1e300,0]}}})",
          R"({"width":6.7e58,"height":8,"sprites":{"a":{"x":0,"y":0,"w":4,"h":4}}})",
          R"({"width":8,"height":-3,"sprites":{"a":{"x":0,"y":0,"w":4,"h":4}}})"}) {
        // One entry is wrong only as a sum: x 6 + w 4 = 10 lies beyond a picture 8 wide, although
        // each number alone would fit.
        EXPECT_FALSE(AtlasIndex::Parse(bad, error)) << bad;
    }
    // Too deep or too big for any index: the parse stops with the reason.
    EXPECT_FALSE(AtlasIndex::Parse(std::string(100000, '['), error));
    EXPECT_NE(error.find("nests deeper"), std::string::npos) << error;
    // One byte over the limit, and only spaces, so the size must be reported before the content is
    // judged.
    EXPECT_FALSE(AtlasIndex::Parse(std::string(kTemplateJsonBytes + 1, ' '), error));
    EXPECT_NE(error.find("larger than the limit"), std::string::npos) << error;
    // A bare name gets the Atlas folder, a name that already has a folder keeps it, and a .png
    // ending is dropped. Different spellings of one atlas thus share a key.
    EXPECT_EQ(NormaliseAtlasPath("CommonAtlas"), "Atlas/CommonAtlas");
    EXPECT_EQ(NormaliseAtlasPath("Atlas/CommonAtlas"), "Atlas/CommonAtlas");
    EXPECT_EQ(NormaliseAtlasPath("Snapshot/level_1.png"), "Snapshot/level_1");
}

TEST_F(RenderTest, DriverScreenshotCommandWritesThePicture) {
    HeadlessBackend backend(world);
    // A virtual clock keeps the loop independent of real time.
    EngineClock clock(EngineClock::Mode::Virtual, &world);
    Loop loop(world, &clock);
    Driver driver(world, backend, loop, &clock);
    RegisterScreenshotCommand(driver, world, headless);
    const test::TempDir scratch("shot");
    const auto file = scratch.path() / "shot.png";
    std::ostringstream out, err;
    driver.RunLine("screenshot " + file.string(), out, err);
    // Without a file name the command must answer with its usage on the error stream. The same
    // streams serve both calls, so the text is searched for and not compared whole.
    driver.RunLine("screenshot", out, err);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_NE(err.str().find("usage: screenshot FILE"), std::string::npos);
}

}  // namespace
}  // namespace bz
