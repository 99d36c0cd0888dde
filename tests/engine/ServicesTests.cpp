/*
 * Checks the platform-facing services within the running process: locale facts, the clipboard, the
 * log file, asset path resolution and application settings. Much of this is process-wide state, so
 * tests that replace the locale, device info, logger or data folder put a usable one back before
 * they end.
 */
#include <gtest/gtest.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdlib>
#include <filesystem>

#include "engine/Assets.h"
#include "engine/DeviceInfo.h"
#include "engine/Log.h"
#include "support/TestSupport.h"

namespace bz {
namespace {

TEST(Services, DesktopDeviceFactsFollowTheLocale) {
    const char* old = std::getenv("LC_ALL");
    // Copied, because the pointer from getenv may become invalid once setenv changes the variable;
    // old itself is later tested for null only.
    const std::string saved = old ? old : "";
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    DesktopDeviceInfo info;
    EXPECT_EQ(info.Locale(), "de_DE");
    EXPECT_EQ(info.LanguageCode(), "de");
    EXPECT_EQ(info.SystemLanguage(), "German");
    EXPECT_EQ(info.DecimalSeparator(), ",");
    setenv("LC_ALL", "C", 1);
    // The same info object gives the new answer, so the separator follows the environment and is
    // not fixed at construction.
    EXPECT_EQ(info.DecimalSeparator(), ".");
    EXPECT_FALSE(info.OperatingSystem().empty());
    EXPECT_FALSE(info.DeviceName().empty());
    if (old) {
        setenv("LC_ALL", saved.c_str(), 1);
    } else {
        unsetenv("LC_ALL");
    }

    FakeDeviceInfo fake;
    fake.systemLanguage = "Chinese";
    SetDeviceInfo(&fake);
    EXPECT_EQ(GetDeviceInfo().SystemLanguage(), "Chinese");
    SetDeviceInfo(nullptr);
    GetClipboard().SetText("invite code");
    EXPECT_EQ(GetClipboard().GetText(), "invite code");
}

TEST(Services, LogWritesToTheDataFolder) {
    const test::TempDir tmp("log");
    const auto& dir = tmp.path();
    InitLog(dir, "info");
    spdlog::warn("engine log test line");
    spdlog::default_logger()->flush();
    EXPECT_TRUE(std::filesystem::exists(dir / "logs" / "balloonzoo.log"));
    // Moves default logging to stderr, so that later messages do not go to a file in the folder
    // removed next.
    spdlog::set_default_logger(spdlog::stderr_color_mt("engine_tests_stderr"));
    std::filesystem::remove_all(dir);
}

TEST(Services, AssetPathsStayInsideTheAssetsFolder) {
    EXPECT_TRUE(Assets::Resolve("CSV/animal", ".csv").has_value());
    EXPECT_EQ(Assets::Resolve("CSV/animal", ".csv")->filename(), "animal.csv");
    EXPECT_FALSE(Assets::Resolve("../etc/passwd", "").has_value());
    EXPECT_FALSE(Assets::Resolve("/etc/passwd", "").has_value());
    // An empty path is refused even though appending the extension would give a file name.
    EXPECT_FALSE(Assets::Resolve("", ".json").has_value());
    EXPECT_FALSE(Assets::ReadText("Prefabs/NoSuchThing", ".json").has_value());
}

}  // namespace
}  // namespace bz

#include "engine/Application.h"

namespace bz {
namespace {

TEST(Services, ApplicationSettingsAndDataFolder) {
    EXPECT_EQ(Application::TargetFrameRate(), 60);
    EXPECT_EQ(Application::Orientation(), ScreenOrientation::Portrait);
    EXPECT_FALSE(Application::Version().empty());
    // Held by value, so the earlier folder can be put back after the change.
    const auto old = Application::DataDir();
    EXPECT_FALSE(old.empty());
    Application::SetDataDir("/tmp/bz-data");
    EXPECT_EQ(Application::DataDir(), std::filesystem::path("/tmp/bz-data"));
    Application::SetDataDir(old);
}

}  // namespace
}  // namespace bz
