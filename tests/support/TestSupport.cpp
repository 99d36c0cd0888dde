/*
 * Builds scratch assets folders out of links to the shipped ones and brackets each fixture test
 * with process resets. The order of calls matters: set-up resets before it configures the store
 * and seeds the generator, and tear-down resets before it deletes the folder.
 */
#include "TestSupport.h"

#include <algorithm>
#include <memory>

#include "numbers/AssetsRoot.h"
#include "numbers/ProcessState.h"
#include "numbers/RandomUtils.h"
#include "persistence/store/PersistenceManager.h"
#include "persistence/store/PrefsStore.h"

namespace bz::test {

std::filesystem::path UseLinkedAssets(const std::filesystem::path& folder,
                                      std::initializer_list<const char*> oneByOne) {
    namespace fs = std::filesystem;
    // Taken before the root is switched at the end, since the links must point at the real files
    // and the caller gets this path back.
    const fs::path shipped = GameAssetsRoot();
    auto split = [&oneByOne](const fs::path& name) {
        return std::any_of(oneByOne.begin(), oneByOne.end(),
                           [&name](const char* each) { return name == each; });
    };
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const char* sub : oneByOne) {
        // These are real folders, not links, so replacing an entry inside one changes only the
        // scratch side.
        fs::create_directories(folder / sub);
    }
    for (const auto& entry : fs::directory_iterator(shipped)) {
        const fs::path name = entry.path().filename();
        if (!split(name)) {
            fs::create_symlink(entry.path(), folder / name);
            continue;
        }
        for (const auto& file : fs::directory_iterator(entry.path())) {
            fs::create_symlink(file.path(), folder / name / file.path().filename());
        }
    }
    SetGameAssetsRoot(folder);
    return shipped;
}

void ProcessTest::SetUp() {
    ResetProcessState();
    dir = FreshTestDir();
    PersistenceManager::Instance().Configure(std::make_unique<MemoryPrefsStore>(), dir,
                                             "0123456789abcdef0123456789abcdef");
    SharedRandom().Seed(7);
}

void ProcessTest::TearDown() {
    ResetProcessState();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

}  // namespace bz::test
