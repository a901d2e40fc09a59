// Writes what an X window shows as a PNG picture, for the tests that check a program's window
// on a private X server: XWindowPicture WINDOW-ID FILE.png (the id as xdotool gives it).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
// The 8 bits of a colour channel of a pixel, from the visual's mask of that channel.
unsigned char Channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const unsigned long value = (pixel & mask) >> shift, top = mask >> shift;
    return static_cast<unsigned char>(value * 255 / top);
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: XWindowPicture WINDOW-ID FILE.png\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "XWindowPicture: no display\n");
        return 1;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes)) return 1;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image) {
        std::fprintf(stderr, "XWindowPicture: cannot read window %s\n", argv[1]);
        return 1;
    }
    std::vector<unsigned char> rgb(static_cast<std::size_t>(attributes.width) * attributes.height * 3);
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            unsigned char* p = &rgb[(static_cast<std::size_t>(y) * attributes.width + x) * 3];
            p[0] = Channel(pixel, image->red_mask);
            p[1] = Channel(pixel, image->green_mask);
            p[2] = Channel(pixel, image->blue_mask);
        }
    XDestroyImage(image);
    XCloseDisplay(display);
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(attributes.width);
    png.height = static_cast<png_uint_32>(attributes.height);
    png.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&png, argv[2], 0, rgb.data(), 0, nullptr)) {
        std::fprintf(stderr, "XWindowPicture: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
