#pragma once
// Pictures read back for checking: an RGB image from a PNG file, and its dark pixels.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;  // row by row from the top

    bool Dark(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height) return false;
        const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        return p[0] + p[1] + p[2] < 600;  // drawn: anti-aliased thin lines are mid grey
    }
    // Dark within `slack` pixels of (x, y).
    bool DarkNear(int x, int y, int slack) const
    {
        for (int dy = -slack; dy <= slack; ++dy)
            for (int dx = -slack; dx <= slack; ++dx)
                if (Dark(x + dx, y + dy)) return true;
        return false;
    }
};

// The dark pixels' bounding box.
struct Ink {
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    int Width() const { return right < left ? 0 : right - left + 1; }
};

// The ink within rows top..bottom and columns left..right (inclusive; the whole width when
// right is negative).
inline Ink InkIn(const Picture& picture, int top, int bottom, int left = 0, int right = -1)
{
    if (right < 0) right = picture.width - 1;
    Ink ink;
    for (int y = std::max(top, 0); y <= std::min(bottom, picture.height - 1); ++y)
        for (int x = std::max(left, 0); x <= std::min(right, picture.width - 1); ++x)
            if (picture.Dark(x, y)) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

// False when the file is not a PNG picture.
inline bool ReadPicture(const std::string& path, Picture& picture)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgb.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}
