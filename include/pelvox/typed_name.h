// Which device a name that a person may have typed picks: a device whose name equals it
// byte for byte, else the one device whose name equals it with ASCII letter case ignored.
// Names that differ in case alone may belong to two devices (serial numbers do): a name
// that equals several of them in that way, and none exactly, picks none.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "pelvox/ascii_case.h"

template <typename Entry>
class TypedNameChoice {
public:
    enum class Outcome { kNone, kFound, kAmbiguous };

    explicit TypedNameChoice(std::string_view typed) : typed_(typed) {}

    // Offers an entry, in listing order, under its names (a name and an alias). The first
    // exact one wins.
    void Offer(Entry entry, std::initializer_list<std::string_view> names)
    {
        if (exact_) return;
        bool folded = false;
        for (std::string_view name : names) {
            if (name == typed_) {
                exact_ = true;
                chosen_ = entry;
                return;
            }
            folded = folded || AsciiEqualNoCase(name, typed_);
        }
        if (folded && ++foldedCount_ == 1) folded_ = entry;
    }

    Outcome Result() const
    {
        if (exact_ || foldedCount_ == 1) return Outcome::kFound;
        return foldedCount_ > 1 ? Outcome::kAmbiguous : Outcome::kNone;
    }
    // The entry picked; valid when Result() is kFound.
    Entry Chosen() const { return exact_ ? chosen_ : folded_; }
    // The entries whose names equal the typed one with letter case ignored.
    size_t FoldedCount() const { return foldedCount_; }

private:
    std::string_view typed_;
    bool exact_ = false;
    Entry chosen_{};
    Entry folded_{};
    size_t foldedCount_ = 0;
};

// A name in a fixed field that need not end in a NUL.
inline std::string_view FieldName(const char* field, size_t size)
{
    size_t n = 0;
    while (n < size && field[n] != '\0') ++n;
    return std::string_view(field, n);
}
