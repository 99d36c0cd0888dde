// Temporary asset folders for table tests: write CSV files, point the loader at them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "support/TestSupport.h"
#include "tables/CSVLoader.h"

namespace bz {

// A fresh folder used as the assets root while the test runs.
class TempAssets {
public:
    TempAssets() {
        std::filesystem::create_directories(root_ / "CSV");
        previous_ = CSVLoader::AssetsRoot();
        CSVLoader::SetAssetsRoot(root_);
    }
    ~TempAssets() {
        CSVLoader::SetAssetsRoot(previous_);
    }
    TempAssets(const TempAssets&) = delete;
    TempAssets& operator=(const TempAssets&) = delete;

    // Writes <root>/<path>.csv byte for byte.
    void Write(std::string_view path, std::string_view text) const {
        std::ofstream out(root_ / (std::string(path) + ".csv"), std::ios::binary | std::ios::trunc);
        out << text;
    }
    void Remove(std::string_view path) const {
        std::filesystem::remove(root_ / (std::string(path) + ".csv"));
    }
    const std::filesystem::path& Root() const { return root_; }

private:
    test::TempDir dir_{"tables"};
    std::filesystem::path root_ = dir_.path();
    std::filesystem::path previous_;
};

// Points the loader at a folder for a scope.
class ScopedAssetsRoot {
public:
    explicit ScopedAssetsRoot(std::filesystem::path root) : previous_(CSVLoader::AssetsRoot()) {
        CSVLoader::SetAssetsRoot(std::move(root));
    }
    ~ScopedAssetsRoot() { CSVLoader::SetAssetsRoot(previous_); }
    ScopedAssetsRoot(const ScopedAssetsRoot&) = delete;
    ScopedAssetsRoot& operator=(const ScopedAssetsRoot&) = delete;

private:
    std::filesystem::path previous_;
};

}  // namespace bz
