// Feeds arbitrary archives to the inspection a restore runs first: raw texts, and valid
// envelopes (format, size, checksum, compression) around an arbitrary content, so the
// content itself is reached. Bad archives must be refused with SaveArchiveError only.
#include <openssl/evp.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "persistence/store/Base64Encryptor.h"
#include "persistence/store/PersistenceManager.h"
#include "persistence/savetool/SaveArchive.h"

namespace {

std::string Sha256Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 0x0F]);
    }
    return out;
}

std::string Envelope(const std::string& plain) {
    uLongf size = compressBound(plain.size());
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
              reinterpret_cast<const Bytef*>(plain.data()), plain.size(), 1);
    packed.resize(size);
    const std::string data = bz::Base64Encryptor::Encrypt(packed);
    nlohmann::ordered_json archive = {
        {"format", 1}, {"size", plain.size()}, {"data", data}, {"sha256", Sha256Hex(data)}};
    return archive.dump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    bz::PersistenceManager::Instance().Configure(std::make_unique<bz::MemoryPrefsStore>(),
                                                 "/nonexistent",
                                                 "0123456789abcdef0123456789abcdef");
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        (void)bz::InspectSaveArchive(data[0] & 1 ? Envelope(text) : text);
    } catch (const bz::SaveArchiveError&) {
    }
    return 0;
}
