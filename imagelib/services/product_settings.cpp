// Product settings and the (empty) product-value store. Values are written at the width
// of the caller's variable for their index, never wider.
#include <array>
#include <cstring>

#include "imagelib/services/product_settings.h"

namespace {

enum class Width { None, U8, U16, I32, I64, F64 };

// The value is a double whatever the width: the integer defaults are small enough to be exact in
// it, so the casts on reading lose nothing.
struct Setting {
    Width width;
    double value;
};

constexpr int kLastIndex = 41;

// Defaults after a reset, by index (0 unused).
const std::array<Setting, kLastIndex + 1> kDefaults = {{
    {Width::None, 0},                                                          // 0
    {Width::I64, 20}, {Width::I64, 25}, {Width::I64, 0}, {Width::I64, 0},      // 1-4
    {Width::I64, 50}, {Width::I64, 50}, {Width::None, 0}, {Width::I64, 37},    // 5-8
    {Width::U8, 0}, {Width::U8, 255}, {Width::U8, 255}, {Width::U8, 255},      // 9-12
    {Width::U8, 105}, {Width::U8, 105},                                        // 13-14
    {Width::U16, 0}, {Width::U16, 0}, {Width::U16, 0}, {Width::U16, 0},        // 15-18
    {Width::I32, 0}, {Width::I32, 0}, {Width::I32, 0}, {Width::I32, 0},        // 19-22
    {Width::I32, 1}, {Width::I32, 1}, {Width::I32, 0},                         // 23-25
    {Width::I64, 0}, {Width::I64, 0}, {Width::I64, 0}, {Width::I64, 0},        // 26-29
    {Width::I64, 0}, {Width::I64, 0}, {Width::I64, 0}, {Width::I64, 0},        // 30-33
    {Width::None, 0},                                                          // 34
    {Width::F64, 2.0}, {Width::F64, 2.0}, {Width::F64, 2.0}, {Width::F64, 2.0},  // 35-38
    {Width::F64, 12.7}, {Width::U8, 20}, {Width::U8, 0},                       // 39-41
}};

// The working copy that reads go through; a reset assigns kDefaults over all of it.
std::array<Setting, kLastIndex + 1> gSettings = kDefaults;

// T, fixed by the cast at the call, decides how many bytes are written. Copying bytes also lets
// out be unaligned.
template <class T>
void Store(void* out, T value)
{
    std::memcpy(out, &value, sizeof(value));
}

}  // namespace

void ResetProductSettings()
{
    gSettings = kDefaults;
}

int64_t GetProductSetting(const void*, const char*, uint32_t index, void* out)
{
    // The reset runs before out is tested, so index 0 works with a null out.
    if (index == 0) ResetProductSettings();
    // This bound keeps the table access below inside its 42 entries, 0 to 41.
    if (index == 0 || index > uint32_t(kLastIndex) || !out) return 0;
    const Setting& s = gSettings[index];
    switch (s.width) {
    // The caller's variable keeps its old content, and the return value is 0 as for a value
    // written.
    case Width::None: break;
    case Width::U8: Store(out, uint8_t(s.value)); break;
    case Width::U16: Store(out, uint16_t(s.value)); break;
    case Width::I32: Store(out, int32_t(s.value)); break;
    // All eight bytes are written: index 2 stores 25 as a 64-bit integer, so a narrower variable
    // would be overrun.
    case Width::I64: Store(out, int64_t(int32_t(s.value))); break;
    case Width::F64: Store(out, s.value); break;
    }
    return 0;
}

int64_t ReadProductValue(const char*, const char*, void* buffer, int64_t, uint32_t length)
{
    // Exactly length bytes are cleared, so the buffer must hold that many; a null buffer is
    // skipped.
    if (buffer) std::memset(buffer, 0, length);
    return 0;
}
