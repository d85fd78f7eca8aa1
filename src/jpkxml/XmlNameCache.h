#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// What a consumer of a walk worked out about a name, found again by the
// name's address: a walk's names are strings of its parser's dictionary
// (TXmlDumpItem), so the same name keeps its address for the whole walk,
// and one look replaces a chain of comparisons on every line. Cleared
// between walks, as another parser's dictionary may reuse an address.
template <class Info, size_t N = 512> class TXmlNameCache {
    static_assert((N & (N - 1)) == 0, "a power of two");

public:
    // The info of name; make(name) works it out the first time.
    template <class Make> const Info &get(std::string_view name, Make make) {
        const auto key = reinterpret_cast<std::uintptr_t>(name.data());
        size_t i = size_t((key >> 3) * 0x9E3779B97F4A7C15ull >> 40) & (N - 1);
        for (size_t probes = 0; probes < N; ++probes, i = (i + 1) & (N - 1)) {
            Slot &s = slots_[i];
            if (s.key == key && s.size == name.size())
                return s.info;
            if (s.key == 0) {
                if (used_ >= N / 2)
                    break; // full enough: worked out each time
                ++used_;
                s.key = key;
                s.size = name.size();
                s.info = make(name);
                return s.info;
            }
        }
        spare_ = make(name);
        return spare_;
    }
    void clear() {
        slots_ = {};
        used_ = 0;
    }

private:
    struct Slot {
        std::uintptr_t key = 0;
        size_t size = 0;
        Info info{};
    };
    std::array<Slot, N> slots_{};
    size_t used_ = 0;
    Info spare_{};
};
