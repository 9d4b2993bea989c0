/*
 * Writes an RGBA buffer to a PNG file through libpng, row by row, and reports failure as text
 * instead of throwing.
 */
#include "Png.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>

namespace render {

std::string write_png(const std::string& path, int width, int height,
                      const std::vector<std::uint8_t>& rgba) {
    // The buffer must hold four bytes for each pixel, since the rows below are read from it
    // without further checks; extra bytes are ignored.
    if (width <= 0 || height <= 0 ||
        rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return "no picture to write";
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) return "cannot write " + path;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Reached with png null or only info null; the destroy call takes either.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return "cannot start a PNG";
    }
    // libpng reports its errors by jumping back here.
    if (setjmp(png_jmpbuf(png))) {
        // The jump lands in this function while it still runs, so returning closes the file as
        // usual.
        png_destroy_write_struct(&png, &info);
        return "writing " + path + " failed";
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, rgba.data() + static_cast<size_t>(y) * width * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return "";
}

}  // namespace render
