// Feeds arbitrary window templates to the loader and the instantiation: the tree must be
// built or refused with an error text, never crash, whatever the nesting or the members.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Assets.h"
#include "engine/Template.h"
#include "engine/World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path root = [] {
        auto dir = std::filesystem::temp_directory_path() /
                   ("bz-template-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "Prefabs");
        bz::Assets::SetRoot(dir);
        return dir;
    }();
    {
        std::ofstream out(root / "Prefabs" / "Fuzz.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    bz::TemplateLoader::Instance().ClearCache();
    bz::World world;
    bz::Node& parent = world.CreateNode("Parent");
    bz::InstantiateResult r = bz::Instantiate("Prefabs/Fuzz", parent);
    if (!r && r.error.empty()) {
        __builtin_trap();
    }
    if (r) {
        (void)bz::Clone(*r.node, parent);
    }
    return 0;
}
