#include "brevik/FileHelpers.h"

#include "brevik/DeflatedFile.h"
#include "brevik/Error.h"

#include <openssl/evp.h>
#include <zip.h>

#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace brevik {

namespace {

// Discarding drops pending changes without writing them, which is what a throw before a successful
// zip_close needs.
struct ZipDiscard {
    void operator()(zip_t *z) const { zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipDiscard>;

// Frees a source just as long as no archive has taken it over; after zip_file_add succeeds, the
// pointer must be released.
struct SourceFree {
    void operator()(zip_source_t *s) const { zip_source_free(s); }
};
using SourcePtr = std::unique_ptr<zip_source_t, SourceFree>;

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor twice.
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

struct MdCtxFree {
    void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
};

// Opens a regular file for reading; throws when it is missing or not a file.
int openRegular(const fs::path &file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw Error(BREVIK_E_FILE, "cannot open " + file.string());
    struct stat st {};
    // The check runs on the open descriptor, not the path, so it concerns the very file that will
    // be read. No Fd owns the descriptor yet, so it is closed by hand before the throw.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw Error(BREVIK_E_FILE, "not a regular file: " + file.string());
    }
    return fd;
}

// Feeds the file to sink in blocks of at most 64 KiB. A read may return less than asked, so only a
// count of 0 ends the loop. The buffer is reused, so sink must copy what it wants to keep. An
// empty file never calls sink.
template <class Sink> void readChunks(const fs::path &file, Sink &&sink) {
    Fd fd(openRegular(file));
    std::vector<char> buf(1 << 16);
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf.data(), buf.size());
        if (n < 0) {
            // A signal interrupted the read before any data arrived; trying again loses nothing.
            if (errno == EINTR)
                continue;
            throw Error(BREVIK_E_FILE, "cannot read " + file.string());
        }
        if (n == 0)
            break;
        sink(buf.data(), size_t(n));
    }
}

// Works on the text of the path and resolves no symbolic links: "/a/x/../b/" becomes "/a/b". The
// root "/" has no relative part and stays as it is.
fs::path absoluteNormal(const fs::path &p) {
    fs::path a = fs::absolute(p).lexically_normal();
    // "/a/b/" and "/a/b" name the same folder.
    if (!a.has_filename() && a.has_relative_path())
        a = a.parent_path();
    return a;
}

bool hasWildcard(std::string_view s) {
    return s.find_first_of("*?") != std::string_view::npos;
}

// The entry name: relative to the base folder when the file lies below it,
// else relative to the folder searched, so no entry climbs out with "..".
std::string entryName(const fs::path &file, const fs::path &base, const fs::path &searched) {
    if (!base.empty()) {
        // With base "/a/b", the file "/a/b/c/x.xml" is named "c/x.xml". With base "/a/d" the
        // relative path would start with "..", so the searched folder is used instead.
        const fs::path rel = file.lexically_relative(base);
        if (!rel.empty() && *rel.begin() != "..")
            return rel.generic_string();
    }
    return file.lexically_relative(searched).generic_string();
}

std::vector<fs::path> matchingFiles(const fs::path &mask, const fs::path &archive) {
    const fs::path folder = mask.parent_path();
    const std::string pattern = mask.filename().string();
    std::vector<fs::path> found;
    std::error_code ec;
    if (pattern.empty() || !fs::is_directory(folder, ec))
        return found;
    // weakly_canonical also accepts an archive that does not exist yet.
    const fs::path archiveCanon = fs::weakly_canonical(archive, ec);
    auto consider = [&](const fs::path &p) {
        std::error_code e;
        if (!fs::is_regular_file(p, e) || !maskMatches(pattern, p.filename().string()))
            return;
        // Compares file identity, not spelling, so an archive left by an earlier run is skipped
        // even when reached through a link.
        if (!archiveCanon.empty() && fs::equivalent(p, archiveCanon, e))
            return;
        found.push_back(p);
    };
    // A plain path names one file. Only a mask with wildcards searches the
    // subfolders too: a same-named file below must not slip into an archive
    // that the caller sends on as holding one file.
    if (!hasWildcard(pattern)) {
        consider(folder / pattern);
        return found;
    }
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec))
        consider(it->path());
    // Directory order is unspecified; sorting gives the entries a stable order.
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

// Matches without recursion by remembering the last "*": starM is its place in the mask, starN the
// place in the name where the text after it is tried. For "*.xml" and "a.b.xml", the first "."
// matches but "b" fails against "x", so the star takes in one more character and the comparison
// restarts, until ".xml" fits at the end.
bool maskMatches(std::string_view mask, std::string_view name) {
    size_t m = 0, n = 0, starM = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || mask[m] == name[n])) {
            ++m, ++n;
        } else if (m < mask.size() && mask[m] == '*') {
            // The star matches nothing at first and grows only after a later mismatch.
            starM = m++;
            starN = n;
        } else if (starM != std::string_view::npos) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // The name is used up, so what is left of the mask may consist of stars alone.
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

std::string zipFiles(const fs::path &baseDir, const fs::path &mask, const fs::path &archive) {
    if (mask.empty() || archive.empty())
        throw Error(BREVIK_E_ARGUMENT, "no file or archive named");
    const fs::path maskAbs = absoluteNormal(mask);
    const fs::path archiveAbs = absoluteNormal(archive);
    const fs::path base = baseDir.empty() ? fs::path() : absoluteNormal(baseDir);

    const std::vector<fs::path> files = matchingFiles(maskAbs, archiveAbs);
    // Checked before the archive is opened: an existing archive stays as it
    // was when there is nothing to put in its place.
    if (files.empty())
        throw Error(BREVIK_E_FILE, "no file matches " + mask.string());

    // Declared before the archive: libzip reads them until it is closed.
    std::vector<std::unique_ptr<DeflatedFile>> packed;
    int err = 0;
    ZipPtr za(zip_open(archiveAbs.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err));
    if (!za)
        throw Error(BREVIK_E_ZIP, "cannot create " + archive.string());
    for (const fs::path &file : files) {
        packed.push_back(std::make_unique<DeflatedFile>(file));
        SourcePtr src(packed.back()->source(za.get()));
        if (!src)
            throw Error(BREVIK_E_ZIP, zip_strerror(za.get()));
        const std::string name = entryName(file, base, maskAbs.parent_path());
        const zip_int64_t idx =
            zip_file_add(za.get(), name.c_str(), src.get(), ZIP_FL_OVERWRITE | ZIP_FL_ENC_GUESS);
        if (idx < 0)
            throw Error(BREVIK_E_ZIP, zip_strerror(za.get()));
        src.release(); // the archive owns it now
        if (zip_file_set_external_attributes(za.get(), zip_uint64_t(idx), 0, ZIP_OPSYS_UNIX,
                                             (S_IFREG | packed.back()->mode()) << 16) != 0)
            throw Error(BREVIK_E_ZIP, zip_strerror(za.get()));
    }
    if (zip_close(za.get()) != 0) {
        const std::string why = zip_strerror(za.get());
        throw Error(BREVIK_E_ZIP, "cannot write " + archive.string() + ": " + why);
    }
    za.release(); // closed and freed by zip_close
    return readFile(archiveAbs);
}

std::string readFile(const fs::path &file) {
    std::string bytes;
    readChunks(file, [&](const char *p, size_t n) { bytes.append(p, n); });
    return bytes;
}

std::string base64Flat(std::string_view bytes) {
    // EVP_EncodeBlock counts in int.
    if (bytes.size() > size_t(INT32_MAX) / 4 * 3)
        throw Error(BREVIK_E_ARGUMENT, "too large for Base64");
    // Each started group of 3 bytes gives 4 characters, and EVP_EncodeBlock adds a NUL, hence the
    // extra byte. For 4 bytes that makes 9; the returned count is 8, and the resize below cuts the
    // NUL off.
    std::string flat(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(flat.data()),
                                  reinterpret_cast<const unsigned char *>(bytes.data()), int(bytes.size()));
    if (n < 0)
        throw Error(BREVIK_E_INTERNAL, "Base64 encoding failed");
    flat.resize(size_t(n));
    return flat;
}

std::string base64Lines(std::string_view bytes) {
    constexpr size_t kLine = 76;
    const std::string flat = base64Flat(bytes);
    std::string out;
    out.reserve(flat.size() + flat.size() / kLine * 2);
    // 100 characters become a line of 76, a break and a line of 24. The break goes before each
    // line but the first, so none trails and empty input gives empty output.
    for (size_t i = 0; i < flat.size(); i += kLine) {
        if (i)
            out += "\r\n";
        out.append(flat, i, kLine);
    }
    return out;
}

std::string md5FileHex(const fs::path &file) {
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1)
        throw Error(BREVIK_E_INTERNAL, "MD5 is not available");
    readChunks(file, [&](const char *p, size_t n) {
        if (EVP_DigestUpdate(ctx.get(), p, n) != 1)
            throw Error(BREVIK_E_INTERNAL, "MD5 failed");
    });
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &len) != 1)
        throw Error(BREVIK_E_INTERNAL, "MD5 failed");
    static const char kHex[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned int i = 0; i < len; ++i) {
        // High half first, so the byte 0x3A becomes "3A".
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0xF];
    }
    return hex;
}

} // namespace brevik
