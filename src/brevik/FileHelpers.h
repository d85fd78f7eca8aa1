#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Zip, Base64 and MD5 helpers behind the file exports. Failures throw
// brevik::Error.
namespace brevik {

// Packs every file that matches mask (a path whose last part may hold "*"
// and "?"), searched in the mask's folder and its subfolders, into a new
// archive at archive, replacing an archive of that name. Entries are named
// relative to baseDir; the archive itself is skipped. Returns the bytes of
// the archive written.
std::string zipFiles(const std::filesystem::path &baseDir, const std::filesystem::path &mask,
                     const std::filesystem::path &archive);

// The whole content of a regular file.
std::string readFile(const std::filesystem::path &file);

// RFC 4648 Base64 with "=" padding, one line.
std::string base64Flat(std::string_view bytes);

// RFC 4648 Base64 in lines of 76 characters joined by CR LF, no final break.
std::string base64Lines(std::string_view bytes);

// MD5 of a file's content as 32 upper-case hex digits.
std::string md5FileHex(const std::filesystem::path &file);

// "*" and "?" matching of a whole name; no other character is special.
bool maskMatches(std::string_view mask, std::string_view name);

} // namespace brevik
