#include "TestSupport.h"

#include <algorithm>
#include <memory>

#include "numbers/ProcessState.h"
#include "numbers/RandomUtils.h"
#include "persistence/PersistenceManager.h"
#include "persistence/PrefsStore.h"

namespace bz::test {

std::filesystem::path FreshTestDir(const std::string& prefix) {
    std::string name = "bz_" + prefix;
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
        name += std::string("_") + info->test_suite_name() + "_" + info->name();
    }
    // Parameterised tests have slashes in their names.
    std::replace(name.begin(), name.end(), '/', '_');
    const auto dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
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
