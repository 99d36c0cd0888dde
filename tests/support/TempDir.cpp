#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "TestSupport.h"

namespace bz::test {

std::filesystem::path FreshTestDir(const std::string& prefix) {
    std::string name = "bz_" + prefix;
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
        name += std::string("_") + info->test_suite_name() + "_" + info->name();
    }
    // Two runs of the suite on one machine (two checkouts) must not share a folder.
    name += "_" + std::to_string(::getpid());
    // Parameterised tests have slashes in their names.
    std::replace(name.begin(), name.end(), '/', '_');
    const auto dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

TempDir::TempDir(const std::string& prefix) {
    static std::atomic<int> made{0};
    path_ = FreshTestDir(prefix + std::to_string(made++));
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace bz::test
