/*
 * Reads and writes whole files and builds checked paths below a root. Reading takes raw bytes and
 * then normalises the line ends, and JSON loading parses that normalised text. Writing fills a
 * temporary file beside the target and renames it over the target as the last step. Read failures
 * come back as an empty optional, while write failures throw.
 */
#include "numbers/CTxtManager.h"

#include <spdlog/spdlog.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace bz {
namespace {

namespace fs = std::filesystem;

std::string NormaliseLines(std::string_view raw) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (raw.starts_with(kBom)) {
        raw.remove_prefix(kBom.size());
    }
    std::string text;
    // One byte more than the input, for the line feed added when the last line has none.
    text.reserve(raw.size() + 1);
    std::size_t i = 0;
    while (i < raw.size()) {
        const std::size_t end = raw.find_first_of("\r\n", i);
        if (end == std::string_view::npos) {
            text.append(raw.substr(i));
            text += '\n';
            break;
        }
        text.append(raw.substr(i, end - i));
        text += '\n';
        i = end + 1;
        // CR LF counts as one break: "a\r\nb" gives "a\nb\n". Without this skip the LF would add
        // an empty line.
        if (raw[end] == '\r' && i < raw.size() && raw[i] == '\n') {
            ++i;
        }
    }
    return text;
}

}  // namespace

std::optional<std::string> CTxtManager::Read(const fs::path& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        spdlog::error("Could not open {}: {}", fileName.string(), std::strerror(errno));
        return std::nullopt;
    }
    std::error_code ec;
    // Opening a directory as a stream can succeed on some platforms, so the open check above is
    // not enough.
    if (fs::is_directory(fileName, ec)) {
        spdlog::error("Could not read {}: it is a directory", fileName.string());
        return std::nullopt;
    }
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        spdlog::error("Could not read {}", fileName.string());
        return std::nullopt;
    }
    return NormaliseLines(raw);
}

void CTxtManager::Write(const fs::path& aPath, std::string_view aContent) {
    static std::atomic<unsigned> counter{0};
    fs::path temp = aPath;
    // The counter gives each write in this process its own temporary name, so two writes to one
    // path don't share a file. Staying in the target's directory keeps the rename within one file
    // system.
    temp += ".tmp" + std::to_string(counter++);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (out) {
            out.write(aContent.data(), static_cast<std::streamsize>(aContent.size()));
            out.flush();
        }
        if (!out) {
            // Saved before the removal below, which may change errno. The stream may fail without
            // setting it, hence the fallback to EIO.
            const int err = errno;
            std::error_code ignored;
            fs::remove(temp, ignored);
            throw fs::filesystem_error("could not write", aPath,
                                       std::error_code(err ? err : EIO, std::generic_category()));
        }
    }
    std::error_code ec;
    // The inner scope has closed the stream by now, so the complete file is what gets moved into
    // place.
    fs::rename(temp, aPath, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw fs::filesystem_error("could not replace", aPath, ec);
    }
}

std::optional<nlohmann::json> CTxtManager::LoadJson(const fs::path& aPath) {
    std::optional<std::string> text = Read(aPath);
    if (!text) {
        return std::nullopt;
    }
    return nlohmann::json::parse(*text);
}

std::optional<fs::path> CTxtManager::SafeJoin(const fs::path& root, std::string_view relative) {
    if (relative.empty() || relative.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    const fs::path rel(relative);
    if (rel.has_root_name() || rel.has_root_directory()) {
        return std::nullopt;
    }
    // Resolves "." and ".." by text alone: "a/../b" becomes "b" and passes, while "a/../../b"
    // becomes "../b" and is refused by its first part. "a/.." becomes ".", the root itself, and is
    // refused too.
    const fs::path normal = rel.lexically_normal();
    if (normal.empty() || normal == "." || *normal.begin() == "..") {
        return std::nullopt;
    }
    return root / normal;
}

}  // namespace bz
