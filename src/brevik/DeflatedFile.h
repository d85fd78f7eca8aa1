#pragma once

#include <zip.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>

namespace brevik {

// One file deflated with libdeflate and handed to libzip as data already
// compressed, so that libzip only writes it out. libdeflate's level 6 packs
// a JPK file a few percent smaller than zlib's level 6 (zip -6) in well under
// half its time. The file is read and packed when libzip first asks for it
// and the packed bytes are dropped once written, so an archive of many
// files holds one at a time. The object must outlive the archive's close.
class DeflatedFile {
public:
    static constexpr int kLevel = 6;

    // Throws Error (BREVIK_E_FILE) when file is missing or not a regular file.
    explicit DeflatedFile(const std::filesystem::path &file, int level = kLevel);
    ~DeflatedFile();
    DeflatedFile(const DeflatedFile &) = delete;
    DeflatedFile &operator=(const DeflatedFile &) = delete;

    // A source for zip_file_add; null with the archive's error set.
    zip_source_t *source(zip_t *archive);
    // The file's permission bits, for the entry's attributes.
    std::uint32_t mode() const { return mode_; }

private:
    static zip_int64_t callback(void *self, void *data, zip_uint64_t len, zip_source_cmd_t cmd);
    bool pack();

    std::filesystem::path file_;
    int level_;
    std::uint64_t size_ = 0;
    std::time_t mtime_ = 0;
    std::uint32_t mode_ = 0;
    // Known once packed; kept after the bytes are dropped.
    bool packed_ = false;
    std::uint32_t crc_ = 0;
    std::uint64_t packedSize_ = 0;
    std::unique_ptr<unsigned char[]> bytes_;
    std::uint64_t at_ = 0;
    zip_error_t error_;
};

} // namespace brevik
