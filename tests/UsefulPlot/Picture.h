#pragma once
// Pictures read back for checking: an RGB image from a PNG file, and its dark pixels.
#include <png.h>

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
