/*
 * Resolves the address of a service by trying three sources in order: an environment variable, a
 * key in a settings file, and a built-in table. One table row per service holds the names used in
 * the first two lookups and the final fallback. An empty result at either stage counts as no
 * answer, so control passes on to the next. The settings file is located, opened and scanned anew
 * at each lookup that gets that far.
 */
#include "brevik/Endpoints.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace brevik {

namespace {

struct EndpointInfo {
    const char *envName;
    const char *iniKey;
    const char *url;
};

// The UBD addresses are not published where we could confirm them; the
// service is taken to sit on the e-Deklaracje gateway hosts.
const EndpointInfo &info(Endpoint which) {
    // Indexed by the enumerator's value, so the rows must stay in the order of Endpoint: Edek is
    // 0, UbdTest is 3. A new enumerator needs its row at the same position.
    static const EndpointInfo kInfo[] = {
        {"BREVIK_EDEK_URL", "edekurl", "https://bramka.e-deklaracje.mf.gov.pl/uslugi/dokumenty/"},
        {"BREVIK_EDEK_TEST_URL", "edektesturl", "https://test-bramka.edeklaracje.gov.pl/uslugi/dokumenty/"},
        {"BREVIK_UBD_URL", "ubdurl", "https://bramka.e-deklaracje.mf.gov.pl/uslugi/dokumenty"},
        {"BREVIK_UBD_TEST_URL", "ubdtesturl", "https://test-bramka.edeklaracje.gov.pl/uslugi/dokumenty"},
    };
    return kInfo[static_cast<int>(which)];
}

std::string_view trim(std::string_view s) {
    // std::isspace is undefined for negative values, which a plain char above 0x7F can have; hence
    // the cast.
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// The folder this library was loaded from.
std::filesystem::path libraryFolder() {
    Dl_info dl{};
    // The address of a function in this library makes dladdr report the library's own path and not
    // that of the host program.
    if (dladdr(reinterpret_cast<void *>(&defaultEndpointUrl), &dl) == 0 || !dl.dli_fname)
        return {};
    return std::filesystem::path(dl.dli_fname).parent_path();
}

std::filesystem::path settingsFile() {
    if (const char *named = std::getenv("BREVIK_INI"); named && *named)
        return named;
    const std::filesystem::path folder = libraryFolder();
    if (folder.empty())
        return {};
    return folder / "ini" / "brevik.ini";
}

std::string fromSettings(const char *key) {
    const std::filesystem::path file = settingsFile();
    if (file.empty())
        return {};
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::string_view l = trim(line);
        if (l.empty() || l.front() == '#' || l.front() == ';' || l.front() == '[')
            continue;
        const size_t eq = l.find('=');
        if (eq == std::string_view::npos)
            continue;
        // Just the key read from the file is lowered, so iniKey must be lower-case in the table.
        // The first "=" splits the line: "EdekURL = a=b" gives the key "edekurl" and the value
        // "a=b". The first matching key ends the search, even when its value is empty.
        if (lower(trim(l.substr(0, eq))) == key)
            return std::string(trim(l.substr(eq + 1)));
    }
    return {};
}

} // namespace

std::string defaultEndpointUrl(Endpoint which) {
    return info(which).url;
}

std::string endpointUrl(Endpoint which) {
    const EndpointInfo &i = info(which);
    if (const char *env = std::getenv(i.envName); env && *env)
        return env;
    std::string fromFile = fromSettings(i.iniKey);
    if (!fromFile.empty())
        return fromFile;
    return i.url;
}

} // namespace brevik
