// Pages kept from outside checks (cases/*.png beside the tests), read as 8-bit gray or
// RGB rows without padding.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

struct CasePage {
    int32_t width = 0, height = 0, channels = 0;
    std::vector<uint8_t> px;
};

// Empty (width 0) when the file cannot be read.
inline CasePage ReadCasePage(const std::string& path)
{
    CasePage page;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return page;
    image.format = (image.format & PNG_FORMAT_FLAG_COLOR) ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
    std::vector<uint8_t> px(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, px.data(), 0, nullptr)) {
        png_image_free(&image);
        return page;
    }
    page.width = int32_t(image.width), page.height = int32_t(image.height);
    page.channels = int32_t(PNG_IMAGE_PIXEL_CHANNELS(image.format));
    page.px = std::move(px);
    return page;
}
