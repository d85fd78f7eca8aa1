/*
 * Feeds a file to libzip through a source callback that delivers a finished deflate stream. The
 * constructor checks the file and keeps its permission bits, and source() registers the callback
 * with this object as its state. Whichever of STAT or OPEN comes first runs pack(), which maps the
 * file, compresses it whole into bytes_ and records sizes, CRC and time. READ then hands out the
 * buffer piece by piece and CLOSE frees it, while the recorded figures remain for later STAT
 * calls.
 */
#include "brevik/DeflatedFile.h"

#include "brevik/Error.h"

#include <libdeflate.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace brevik {

namespace {

// Owns one descriptor, so early returns and a throwing constructor still close it; a negative
// value from a failed open is left alone.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

class Mapping {
public:
    Mapping(int fd, size_t size) : size_(size) {
        // mmap rejects a zero length, so an empty file is left unmapped; ok() still accepts it,
        // and data() is null with size 0.
        if (size == 0)
            return;
        void *p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED)
            return;
        data_ = static_cast<const unsigned char *>(p);
        ::madvise(p, size, MADV_SEQUENTIAL);
    }
    ~Mapping() {
        if (data_)
            ::munmap(const_cast<unsigned char *>(data_), size_);
    }
    Mapping(const Mapping &) = delete;
    Mapping &operator=(const Mapping &) = delete;
    bool ok() const { return data_ || size_ == 0; }
    const unsigned char *data() const { return data_; }

private:
    const unsigned char *data_ = nullptr;
    size_t size_;
};

// The compressor has to go back to libdeflate's own free function, not to delete.
struct CompressorFree {
    void operator()(libdeflate_compressor *c) const { libdeflate_free_compressor(c); }
};

// Opening a directory read-only succeeds, so the S_ISREG test is what turns it away. On success st
// is filled in for the caller.
bool regularFile(int fd, struct stat &st) {
    return fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

DeflatedFile::DeflatedFile(const fs::path &file, int level) : file_(file), level_(level) {
    zip_error_init(&error_);
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!regularFile(fd.get(), st))
        throw Error(BREVIK_E_FILE, "cannot read " + file.string());
    // Masks off the file type: 0100644 becomes 0644.
    mode_ = std::uint32_t(st.st_mode & 07777);
}

DeflatedFile::~DeflatedFile() {
    zip_error_fini(&error_);
}

zip_source_t *DeflatedFile::source(zip_t *archive) {
    // Nothing is read yet. libzip keeps the raw pointer to this object and passes it back as self.
    return zip_source_function(archive, &DeflatedFile::callback, this);
}

bool DeflatedFile::pack() {
    auto failed = [this](int zipError) {
        // errno is read here, before the locals of pack() are destroyed and their system calls can
        // change it.
        zip_error_set(&error_, zipError, errno);
        return false;
    };
    Fd fd(::open(file_.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!regularFile(fd.get(), st))
        return failed(ZIP_ER_OPEN);
    const size_t size = size_t(st.st_size);
    const Mapping in(fd.get(), size);
    if (!in.ok())
        return failed(ZIP_ER_READ);
    const std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(
        libdeflate_alloc_compressor(level_));
    if (!compressor)
        return failed(ZIP_ER_MEMORY);
    // The worst-case size for this input, so the output fits even when the data does not shrink.
    const size_t bound = libdeflate_deflate_compress_bound(compressor.get(), size);
    // Left uninitialised: only the pages written are ever touched.
    bytes_.reset(new (std::nothrow) unsigned char[bound]);
    if (!bytes_)
        return failed(ZIP_ER_MEMORY);
    const size_t packed = libdeflate_deflate_compress(compressor.get(), in.data(), size, bytes_.get(), bound);
    if (packed == 0) {
        // OPEN takes a non-null bytes_ as packed data, so a buffer without a valid stream must not
        // stay.
        bytes_.reset();
        return failed(ZIP_ER_INTERNAL);
    }
    // Set only after compression succeeded; a failed first attempt leaves packed_ false, and the
    // next STAT tries again.
    size_ = size;
    mtime_ = st.st_mtime;
    crc_ = std::uint32_t(libdeflate_crc32(0, in.data(), size));
    packedSize_ = packed;
    packed_ = true;
    return true;
}

zip_int64_t DeflatedFile::callback(void *self, void *data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto *f = static_cast<DeflatedFile *>(self);
    switch (cmd) {
    case ZIP_SOURCE_SUPPORTS:
        // Seeking is not offered, so the stream is read front to back; -1 ends the argument list.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    case ZIP_SOURCE_OPEN:
        // Tests the buffer rather than packed_, since CLOSE drops the bytes but leaves the flag;
        // reopening packs the file again.
        if (!f->bytes_ && !f->pack())
            return -1;
        f->at_ = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        // With 10000 packed bytes and len 8192 the reads return 8192, 1808 and then 0, which means
        // the end. at_ cannot pass packedSize_, so the subtraction does not wrap.
        const zip_uint64_t n = std::min(len, f->packedSize_ - f->at_);
        std::memcpy(data, f->bytes_.get() + f->at_, size_t(n));
        f->at_ += n;
        return zip_int64_t(n);
    }
    case ZIP_SOURCE_CLOSE:
        f->bytes_.reset(); // written: the next file's turn
        return 0;
    case ZIP_SOURCE_STAT: {
        if (!f->packed_ && !f->pack())
            return -1;
        auto *st = static_cast<zip_stat_t *>(data);
        zip_stat_init(st);
        // A method other than "store" tells libzip that the data is
        // compressed already; it then copies it and takes the CRC from here.
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD |
                    ZIP_STAT_MTIME | ZIP_STAT_ENCRYPTION_METHOD;
        st->size = f->size_;
        st->comp_size = f->packedSize_;
        st->crc = f->crc_;
        st->comp_method = ZIP_CM_DEFLATE;
        st->encryption_method = ZIP_EM_NONE;
        st->mtime = f->mtime_;
        return zip_int64_t(sizeof(zip_stat_t));
    }
    case ZIP_SOURCE_ERROR:
        // After a -1 from another command libzip asks here for the codes stored in error_.
        return zip_error_to_data(&f->error_, data, len);
    case ZIP_SOURCE_FREE:
        return 0; // the object belongs to the caller
    default:
        zip_error_set(&f->error_, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

} // namespace brevik
