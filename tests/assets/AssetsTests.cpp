// Checks the shipped art and sound: atlas indexes, the sprites the game names, sounds, fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "rules/GameServices.h"

namespace bz {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Must stay above kAtlasDir: constants in one source file are initialised from top to bottom, and
// kAtlasDir is built from this path.
const fs::path kAssets = BZ_ASSETS_DIR;
const fs::path kAtlasDir = kAssets / "Atlas";

// A file that is missing or can't be opened gives an empty string, which the callers then reject
// as unparsable or too short. Binary mode keeps the bytes unchanged for the font and sound checks.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The caller must make sure that four bytes exist from at onwards. Bytes 00 00 02 00 give 512.
uint32_t BigEndian32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) {
        // The cast matters for bytes of 0x80 and above: where char is signed they would widen to
        // negative numbers and set all the higher bits.
        v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return v;
}

// Width and height from the PNG header, or nothing when the file is not a PNG.
std::optional<std::pair<uint32_t, uint32_t>> PngSize(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // 24 bytes are just enough: an 8-byte signature, 4 bytes of chunk length, the 4-byte chunk
    // type at 12, then width at 16 and height at 20. A shorter file fails the read.
    std::string head(24, '\0');
    if (!in.read(head.data(), 24)) {
        return std::nullopt;
    }
    if (head.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || head.compare(12, 4, "IHDR") != 0) {
        return std::nullopt;
    }
    return std::make_pair(BigEndian32(head, 16), BigEndian32(head, 20));
}

// A number written as 10.0 parses as floating point and is refused, as is the null that stands for
// a missing member.
bool IsInt(const json& v) {
    return v.is_number_integer() || v.is_number_unsigned();
}

// Everything wrong with one atlas index, given the size of its picture.
std::vector<std::string> CheckAtlasIndex(const json& index, int64_t imageW, int64_t imageH) {
    // Problems are gathered so that one run reports them all. The function returns early only
    // where the later checks would have nothing to read.
    std::vector<std::string> problems;
    // The order of these tests matters: reading a member of a const json with [] requires that the
    // member exists.
    if (!index.is_object() || !index.contains("image") || !index["image"].is_string()) {
        problems.push_back("no \"image\" member");
        return problems;
    }
    // The index may leave its size out; when given, it must match the picture.
    if (index.contains("width") && (index["width"] != imageW || index["height"] != imageH)) {
        problems.push_back("width/height differ from the PNG");
    }
    if (!index.contains("sprites") || !index["sprites"].is_object() || index["sprites"].empty()) {
        problems.push_back("no sprites");
        return problems;
    }
    for (const auto& [name, s] : index["sprites"].items()) {
        if (!s.is_object() || !IsInt(s.value("x", json())) || !IsInt(s.value("y", json())) ||
            !IsInt(s.value("w", json())) || !IsInt(s.value("h", json()))) {
            problems.push_back(name + ": x, y, w, h must be integers");
            // The conversions below need real integers, so a sprite that fails here gets no
            // further checks.
            continue;
        }
        const int64_t x = s["x"], y = s["y"], w = s["w"], h = s["h"];
        // A rectangle may touch the edge: x 0 with w 10 fits a picture 10 wide, while x 1 with w
        // 10 reaches 11 and fails. Zero width or height is refused too.
        if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > imageW || y + h > imageH) {
            problems.push_back(name + ": rectangle outside the picture");
        }
        if (s.contains("border")) {
            const json& b = s["border"];
            if (!b.is_array() || b.size() != 4 ||
                !std::all_of(b.begin(), b.end(),
                             [](const json& v) { return IsInt(v) && v >= 0; })) {
                problems.push_back(name + ": border must be four non-negative integers");
            } else if (b[0].get<int64_t>() + b[2].get<int64_t>() > w ||
                       b[1].get<int64_t>() + b[3].get<int64_t>() > h) {
                problems.push_back(name + ": border wider than the sprite");
            }
        }
        // Only the form is checked; the two numbers may have any value.
        if (s.contains("pivot")) {
            const json& p = s["pivot"];
            if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number()) {
                problems.push_back(name + ": pivot must be two numbers");
            }
        }
    }
    return problems;
}

struct Atlas {
    json index;
    std::string error;  // empty when the atlas loaded
    // The error test comes first because an atlas that failed to load may have no sprites member
    // to look into.
    bool Has(const std::string& sprite) const {
        return error.empty() && index["sprites"].contains(sprite);
    }
};

// Loads each atlas once for the whole run.
const Atlas& GetAtlas(const std::string& name) {
    // Atlases that failed are kept as well, so a missing one is looked for once. Adding to a
    // std::map does not move its other entries, so references returned earlier stay valid.
    static std::map<std::string, Atlas> cache;
    auto it = cache.find(name);
    if (it != cache.end()) {
        return it->second;
    }
    Atlas atlas;
    const fs::path path = kAtlasDir / (name + ".json");
    if (!fs::exists(path)) {
        atlas.error = "no atlas " + name;
    } else {
        // The false argument turns exceptions off: bad JSON comes back as a discarded value, which
        // becomes an error text below.
        atlas.index = json::parse(ReadFile(path), nullptr, false);
        if (atlas.index.is_discarded() || !atlas.index.contains("sprites")) {
            atlas.error = "atlas " + name + " does not parse";
        }
    }
    // Returns the entry inside the cache, not the local atlas, which ends with this call.
    return cache.emplace(name, std::move(atlas)).first->second;
}

std::vector<std::string> AtlasNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(kAtlasDir)) {
        if (entry.path().extension() == ".json") {
            names.push_back(entry.path().stem().string());
        }
    }
    // Directory order is unspecified; sorting keeps the order of checks and failures the same from
    // run to run.
    std::sort(names.begin(), names.end());
    return names;
}

// "Atlas/CommonAtlas" and "CommonAtlas" both name assets/Atlas/CommonAtlas.
std::string AtlasNameOf(std::string atlas) {
    // Searching backwards from position 0 can match only at the very start. The 6 below is the
    // length of "Atlas/".
    if (atlas.rfind("Atlas/", 0) == 0) {
        atlas = atlas.substr(6);
    }
    return atlas;
}

// Both checks let the test go on, so one run lists every missing sprite. If the atlas itself
// failed to load, each of its sprites reports two failures.
void ExpectSprite(const std::string& atlasName, const std::string& sprite,
                  const std::string& where) {
    const Atlas& atlas = GetAtlas(AtlasNameOf(atlasName));
    EXPECT_TRUE(atlas.error.empty()) << where << ": " << atlas.error;
    EXPECT_TRUE(atlas.Has(sprite)) << where << ": no sprite " << sprite << " in " << atlasName;
}

std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, sep)) {
        parts.push_back(part);
    }
    // getline yields no empty field after a final separator, so it is added here: "a,b," gives a,
    // b and an empty part. An empty text gives no parts at all.
    if (!text.empty() && text.back() == sep) {
        parts.emplace_back();
    }
    return parts;
}

// Accepts both kinds of line ending. Blank lines are dropped, so an index into the result counts
// only lines with content.
std::vector<std::string> Lines(const fs::path& path) {
    std::vector<std::string> lines;
    for (std::string line : Split(ReadFile(path), '\n')) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

TEST(AtlasIndex, EveryAtlasParsesAndItsRectanglesLieInsideItsPicture) {
    const auto names = AtlasNames();
    // Without this, an empty atlas folder would pass with nothing checked.
    ASSERT_FALSE(names.empty());
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        const Atlas& atlas = GetAtlas(name);
        ASSERT_TRUE(atlas.error.empty()) << atlas.error;
        const auto size = PngSize(kAtlasDir / atlas.index["image"].get<std::string>());
        ASSERT_TRUE(size) << "picture missing or not a PNG";
        // Faults inside an index are all reported and the loop goes on, while an atlas that can't
        // be loaded, or lacks its picture, ends the test.
        for (const auto& problem : CheckAtlasIndex(atlas.index, size->first, size->second)) {
            ADD_FAILURE() << problem;
        }
    }
}

TEST(AtlasIndex, CheckerRejectsBrokenIndexes) {
    const json good =
        json::parse(R"({"image":"A.png","sprites":{"a":{"x":0,"y":0,"w":10,"h":10}}})");
    // The sound index must pass first; only then do the failures below show that the broken part
    // was noticed.
    EXPECT_TRUE(CheckAtlasIndex(good, 10, 10).empty());
    // Each text breaks one rule for a picture of 10 by 10. In order: no image, no sprites, right
    // edge at 11, negative x, border of 6 + 6 = 12 on a width of 10, a border with three sides,
    // and a stated width of 12.
    const std::array<const char*, 7> bad = {
        R"({"sprites":{"a":{"x":0,"y":0,"w":10,"h":10}}})",
        R"({"image":"A.png","sprites":{}})",
        R"({"image":"A.png","sprites":{"a":{"x":1,"y":0,"w":10,"h":10}}})",
        R"({"image":"A.png","sprites":{"a":{"x":-1,"y":0,"w":5,"h":5}}})",
        R"({"image":"A.png","sprites":{"a":{"x":0,"y":0,"w":10,"h":10,"border":[6,0,6,0]}}})",
        R"({"image":"A.png","sprites":{"a":{"x":0,"y":0,"w":10,"h":10,"border":[1,2,3]}}})",
        R"({"image":"A.png","width":12,"height":10,"sprites":{"a":{"x":0,"y":0,"w":10,"h":10}}})",
    };
    for (const char* text : bad) {
        EXPECT_FALSE(CheckAtlasIndex(json::parse(text), 10, 10).empty()) << text;
    }
}

TEST(AtlasSprites, SpritesTheScreensNameExist) {
    // This list is kept by hand and not read from the screens, so a sprite that a screen starts to
    // use is covered here only once it is added.
    const std::map<std::string, std::vector<std::string>> wanted = {
        {"CommonAtlas",
         {"icon_coin_x1",    "icon_coin_x3",       "icon_gem_x1",      "icon_animal_x1",
          "icon_video",      "icon_lock",          "icon_star",        "icon_close",
          "icon_back",       "icon_settings",      "icon_map",         "icon_scenery",
          "icon_auto_merge", "icon_auto_tap",      "icon_tap_revenue", "icon_idle_revenue",
          "icon_free_coins", "icon_free_gems",     "icon_hint",        "icon_home",
          "icon_retry",      "icon_skip",          "icon_step_back",   "tick",
          "cross",           "star_full",          "star_empty",       "hand_point",
          "cloud_left",      "cloud_right",        "toast_bg",         "window_bg",
          "progress_bg",     "particle_coin",      "particle_star",    "particle_sparkle",
          "particle_cloud",  "particle_confetti_1"}},
        {"MenuViewAtlas",
         {"grid_grey", "grid_locked", "grid_ad", "sprite_box_gold", "sprite_box_purple",
          "btn_grey_side", "btn_yellow_center", "btn_yellow_side", "recycle_bin"}},
        {"SettingViewAtlas",
         {"btn_lightgreen", "btn_cyan", "icon_music", "icon_sound", "icon_vibration"}},
        {"BuildingViewAtlas", {"progress_green", "progress_yellow", "progress_frame"}},
        {"AnimalSelectViewAtlas", {"btn_pink", "btn_yellow", "btn_darkgrey"}},
        {"IslandSpriteAtlas", {"petland_1", "petland_2", "petland_3", "petland_4", "petland_5"}},
        {"DetectionViewAtlas",
         {"icon_detection_vpn", "icon_detection_simulator", "icon_detection_geo"}},
        {"CraftingViewAtlas", {"dot_grey", "dot_green", "dot_red"}},
    };
    for (const auto& [atlas, sprites] : wanted) {
        for (const auto& sprite : sprites) {
            ExpectSprite(atlas, sprite, "screens");
        }
    }
}

TEST(AtlasSprites, EveryAnimalHasAPictureAndASilhouetteOfTheSameSize) {
    const auto lines = Lines(fs::path(BZ_SOURCE_DIR) / "tools" / "art" / "animals.tsv");
    // The first line holds the column titles, so there must be a second for any animal to be
    // checked.
    ASSERT_GT(lines.size(), 1u);
    const Atlas& atlas = GetAtlas("AnimalAtlas");
    ASSERT_TRUE(atlas.error.empty()) << atlas.error;
    for (size_t i = 1; i < lines.size(); ++i) {
        const auto cells = Split(lines[i], '\t');
        ASSERT_GE(cells.size(), 2u) << lines[i];
        // The second column is the picture's sprite name; the silhouette has the same name with
        // "_shadow" added.
        const std::string& name = cells[1];
        ASSERT_TRUE(atlas.Has(name)) << name;
        ASSERT_TRUE(atlas.Has(name + "_shadow")) << name;
        const json& a = atlas.index["sprites"][name];
        const json& s = atlas.index["sprites"][name + "_shadow"];
        // Only the sizes have to agree. The two sprites may lie anywhere in the atlas.
        EXPECT_EQ(a["w"], s["w"]) << name;
        EXPECT_EQ(a["h"], s["h"]) << name;
    }
}

// Sprite cells of the balance tables are "Atlas#sprite"; the building's icon column lists
// sprite names of the island atlas, one per stage.
TEST(AtlasSprites, SpritesNamedByTheBalanceTablesExist) {
    const fs::path dir = kAssets / "CSV";
    ASSERT_TRUE(fs::exists(dir)) << "no balance tables at " << dir;
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".csv") {
            continue;
        }
        const auto lines = Lines(entry.path());
        if (lines.size() < 3) {
            continue;
        }
        const auto headers = Split(lines[0], ',');
        for (size_t row = 2; row < lines.size(); ++row) {
            const auto cells = Split(lines[row], ',');
            // Both limits are needed: a row may have fewer cells than the header, and cells beyond
            // the last header have no column name.
            for (size_t col = 0; col < cells.size() && col < headers.size(); ++col) {
                const std::string where = entry.path().filename().string() + " line " +
                                          std::to_string(row + 1) + " " + headers[col];
                // An empty cell splits into no parts, so it is neither checked nor counted.
                const auto parts = Split(cells[col], '#');
                if (entry.path().stem() == "building" && headers[col] == "icon") {
                    for (const auto& sprite : parts) {
                        ExpectSprite("IslandSpriteAtlas", sprite, where);
                        ++checked;
                    }
                } else if (parts.size() == 2 && parts[0].size() > 5 &&
                           parts[0].compare(parts[0].size() - 5, 5, "Atlas") == 0) {
                    // Reached by a cell such as "MenuViewAtlas#grid_grey": two parts, the first
                    // longer than "Atlas" and ending in it. Cells that use # for other values fall
                    // through. The length test also keeps the subtraction in the condition from
                    // going below zero.
                    ExpectSprite(parts[0], parts[1], where);
                    ++checked;
                }
            }
        }
    }
    // If the cell format changed, no cell would match and the loops would pass without checking
    // anything; this catches that.
    EXPECT_GT(checked, 0) << "the tables name no sprite at all";
}

// Template sprite references: a string "Atlas/Name:sprite" (or "Name:sprite") under a member
// whose name mentions "sprite", or a two-element [atlas, sprite] array there.
void CollectTemplateSprites(const json& node, const std::string& key, const std::string& where,
                            std::vector<std::pair<std::string, std::string>>& out,
                            std::vector<std::string>& places) {
    // Lower case lets "_Sprite" and "sprite" match alike, and the word may stand anywhere in the
    // member's name.
    std::string lower = key;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    const bool spriteKey = lower.find("sprite") != std::string::npos;
    if (node.is_object()) {
        for (const auto& [k, v] : node.items()) {
            // A member is judged by its own name, so the parent's key is not passed down.
            CollectTemplateSprites(v, k, where, out, places);
        }
    } else if (node.is_array()) {
        // A list of "Atlas:sprite" texts is a list of references, not one [atlas, sprite] pair.
        if (spriteKey && node.size() == 2 && node[0].is_string() && node[1].is_string() &&
            node[0].get<std::string>().find(':') == std::string::npos) {
            // Returns at once, or the two strings would be visited again as separate references.
            // places grows together with out: entry i of one belongs to entry i of the other.
            out.emplace_back(node[0], node[1]);
            places.push_back(where);
            return;
        }
        for (const auto& v : node) {
            // Elements of an array have no name and keep the array's key, so texts in a list under
            // a sprite member still count.
            CollectTemplateSprites(v, key, where, out, places);
        }
    } else if (node.is_string() && spriteKey) {
        const std::string text = node;
        const size_t colon = text.rfind(':');
        // The last colon separates atlas from sprite. Text without a colon, or with nothing before
        // it, names no atlas and is ignored.
        if (colon != std::string::npos && colon > 0) {
            out.emplace_back(text.substr(0, colon), text.substr(colon + 1));
            places.push_back(where);
        }
    }
}

TEST(AtlasSprites, TemplateScanFindsBothReferenceForms) {
    // Two entries must be left out: "label" has a colon but its name does not mention sprite, and
    // "no_atlas_given" has the right name but no colon.
    const json doc = json::parse(R"({"name":"Root","label":"a:b","children":[
        {"components":[{"type":"Image","sprite":"Atlas/CommonAtlas:btn_green"}]},
        {"_Sprite":["MenuViewAtlas","grid_grey"]},
        {"sprite":"no_atlas_given"}]})");
    std::vector<std::pair<std::string, std::string>> refs;
    std::vector<std::string> places;
    CollectTemplateSprites(doc, "", "fixture", refs, places);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Atlas/CommonAtlas", "btn_green"}, {"MenuViewAtlas", "grid_grey"}};
    EXPECT_EQ(refs, expected);
}

TEST(AtlasSprites, SpritesNamedByTheWindowTemplatesExist) {
    const fs::path dir = kAssets / "Prefabs";
    ASSERT_TRUE(fs::exists(dir)) << "no window templates at " << dir;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.path().extension() != ".json") {
            continue;
        }
        const std::string where = fs::relative(entry.path(), kAssets).string();
        const json doc = json::parse(ReadFile(entry.path()), nullptr, false);
        // One template that does not parse ends the test, so the templates after it go unchecked
        // in that run.
        ASSERT_FALSE(doc.is_discarded()) << where << " does not parse";
        std::vector<std::pair<std::string, std::string>> refs;
        std::vector<std::string> places;
        CollectTemplateSprites(doc, "", where, refs, places);
        for (size_t i = 0; i < refs.size(); ++i) {
            ExpectSprite(refs[i].first, refs[i].second, places[i]);
        }
    }
}

// Length in seconds of an Ogg Vorbis file: last page's granule over the sample rate.
std::optional<double> OggVorbisSeconds(const std::string& bytes) {
    if (bytes.compare(0, 4, "OggS") != 0) {
        return std::nullopt;
    }
    // The identification header starts with byte 1 and "vorbis", 7 bytes in all. Then come 4 bytes
    // of version and 1 of channels, which puts the sample rate at offset 12 and its end at 16.
    const size_t id = bytes.find("\x01vorbis");
    if (id == std::string::npos || id + 16 > bytes.size()) {
        return std::nullopt;
    }
    uint32_t rate = 0;
    // The rate is stored lowest byte first, so reading runs from the last byte back: 44 AC 00 00
    // gives 44100.
    for (int i = 3; i >= 0; --i) {
        rate = (rate << 8) | static_cast<unsigned char>(bytes[id + 12 + i]);
    }
    // The file starts with "OggS", so this search always finds a page. The granule takes 8 bytes
    // at offset 6 of the page, hence the 14. A rate of 0 is refused before the division.
    const size_t last = bytes.rfind("OggS");
    if (rate == 0 || last + 14 > bytes.size()) {
        return std::nullopt;
    }
    uint64_t granule = 0;
    for (int i = 7; i >= 0; --i) {
        granule = (granule << 8) | static_cast<unsigned char>(bytes[last + 6 + i]);
    }
    // The granule of the last page is the number of samples up to its end: 88200 at a rate of
    // 44100 is 2 s. The cast keeps the fraction.
    return static_cast<double>(granule) / rate;
}

TEST(Sounds, EveryEffectAndTheMusicAreOggVorbisOfFittingLength) {
    // The clip table names each effect once.
    std::set<int> named;
    for (const EffectClip& e : kEffectClips) {
        // insert reports false for an effect already in the set, so a duplicate is named by its
        // clip.
        EXPECT_TRUE(named.insert(static_cast<int>(e.effect)).second) << e.clip;
    }
    // With values running from 0 to MERGE_RISE_3, this count and the absence of duplicates mean
    // that no effect lacks a clip. An effect added after MERGE_RISE_3 requires a new last name
    // here.
    EXPECT_EQ(named.size(), static_cast<size_t>(Effects::MERGE_RISE_3) + 1);
    for (const EffectClip& e : kEffectClips) {
        const std::string name(e.clip);
        const auto seconds =
            OggVorbisSeconds(ReadFile(kAssets / "Audio" / "Effects" / (name + ".ogg")));
        // Has to stop the test, because the checks below read the optional's value.
        ASSERT_TRUE(seconds) << name;
        EXPECT_GT(*seconds, 0.05) << name;
        EXPECT_LT(*seconds, 4.0) << name;
    }
    const auto music = OggVorbisSeconds(ReadFile(kAssets / "Audio" / "Music" / "BGM_GAME.ogg"));
    ASSERT_TRUE(music);
    // Three minutes before the loop comes round, so it does not wear thin.
    EXPECT_GE(*music, 180.0);
}

TEST(Fonts, UiFontsAreTrueTypeFilesWithTheirLicence) {
    for (const char* name : {"Comfortaa-Bold.ttf", "Comfortaa-Regular.ttf"}) {
        const std::string bytes = ReadFile(kAssets / "Fonts" / name);
        // A missing font reads as an empty string and stops here.
        ASSERT_GE(bytes.size(), 4u) << name;
        // The length of 4 is needed because the text starts with a zero byte and would otherwise
        // count as empty. "OTTO" marks an OpenType font with CFF outlines, which is accepted too.
        EXPECT_TRUE(bytes.compare(0, 4, std::string("\0\1\0\0", 4)) == 0 ||
                    bytes.compare(0, 4, "OTTO") == 0)
            << name;
    }
    EXPECT_TRUE(fs::exists(kAssets / "Fonts" / "OFL.txt"));
}

}  // namespace
}  // namespace bz
