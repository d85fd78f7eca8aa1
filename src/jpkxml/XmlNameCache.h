#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// What a consumer of a walk worked out about a name, found again by the
// name's address: a walk's names are strings of its parser's dictionary
// (TXmlDumpItem), so the same name keeps its address for the whole walk,
// and one look replaces a chain of comparisons on every line. Small, so
// that it stays in the cache beside the parser's own tables. Cleared
// between walks, as another parser's dictionary may reuse an address.
template <class Info> class TXmlNameCache {
public:
    // The info of name; make(name) works it out the first time.
    template <class Make> const Info &get(std::string_view name, Make make) {
        const auto key = reinterpret_cast<std::uintptr_t>(name.data());
        size_t i = size_t((key >> 3) * 0x9E3779B97F4A7C15ull >> 32) & (kSlots - 1);
        for (size_t probes = 0; probes < kSlots; ++probes, i = (i + 1) & (kSlots - 1)) {
            Slot &s = slots_[i];
            if (s.key == key && s.size == name.size())
                return infos_[s.index];
            if (s.key == 0) {
                if (infos_.size() >= kSlots / 2)
                    break; // full enough: worked out each time
                s.key = key;
                s.size = std::uint32_t(name.size());
                s.index = std::uint32_t(infos_.size());
                infos_.push_back(make(name));
                return infos_.back();
            }
        }
        spare_ = make(name);
        return spare_;
    }
    void clear() {
        slots_ = {};
        infos_.clear();
    }

private:
    static constexpr size_t kSlots = 256;
    struct Slot {
        std::uintptr_t key = 0;
        std::uint32_t size = 0;
        std::uint32_t index = 0;
    };
    std::array<Slot, kSlots> slots_{};
    std::vector<Info> infos_;
    Info spare_{};
};
