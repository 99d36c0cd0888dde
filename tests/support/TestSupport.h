// What every test folder shares: a scratch folder named after the running test, one launch
// time, and a fixture that starts each test on a fresh process (every singleton, service slot
// and the clock forgotten) with an in-memory player store.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>

namespace bz::test {

// The moment every test starts at: 2023-11-14 22:13:20 UTC.
inline constexpr int64_t kTestStartMs = 1'700'000'000'000;
// One frame of the headless game.
inline constexpr float kTestFrame = 1.0f / 60.0f;

// A fresh, empty folder under the system temp folder named after the running test
// ("bz_<prefix>_<suite>_<test>"); any earlier content is removed.
std::filesystem::path FreshTestDir(const std::string& prefix = "test");

// A fresh folder named after the running test, removed when it goes out of scope. Several in
// one test get numbered names.
class TempDir final {
public:
    explicit TempDir(const std::string& prefix = "tmp");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Makes `folder` read as the shipped assets and points the assets root at it until the next
// ResetProcessState. Each entry is linked; the files of the `oneByOne` subfolders are linked
// one by one, so a test can replace some (remove the link first: writing through it would
// change the shipped file). Returns the shipped root.
std::filesystem::path UseLinkedAssets(const std::filesystem::path& folder,
                                      std::initializer_list<const char*> oneByOne = {"Json"});

// Each test on a fresh process: ResetProcessState, a fresh `dir`, the player store in memory
// (its files under `dir`), the shared random generator seeded with 7. Tear-down resets again
// and removes `dir`.
class ProcessTest : public ::testing::Test {
protected:
    static constexpr int64_t kStartMs = kTestStartMs;

    void SetUp() override;
    void TearDown() override;

    std::filesystem::path dir;
};

}  // namespace bz::test
