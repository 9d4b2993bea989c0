/*
 * Builds a texture's smaller levels on the processor and hands them to the GL texture bound at the
 * time. The full picture goes up as level 0; each further level is averaged from the one before
 * it, until both sides are 1.
 */
#include "Mipmaps.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace render {

std::vector<std::uint8_t> half_size(const std::vector<std::uint8_t>& rgba, int width, int height) {
    const int w = std::max(1, width / 2), h = std::max(1, height / 2);
    std::vector<std::uint8_t> out(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        // The source rows and columns this pixel covers: two, three at an odd last one.
        const int y0 = std::min(2 * y, height - 1);
        // The last row runs to the picture's edge: a height of 5 gives 2 rows, the first from
        // source rows 0 and 1, the second from rows 2 to 4.
        const int y1 = y == h - 1 ? height : std::min(2 * y + 2, height);
        for (int x = 0; x < w; ++x) {
            const int x0 = std::min(2 * x, width - 1);
            const int x1 = x == w - 1 ? width : std::min(2 * x + 2, width);
            unsigned sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx)
                    for (int c = 0; c < 4; ++c)
                        sum[c] += rgba[(static_cast<size_t>(sy) * width + sx) * 4 + c];
            const unsigned n = static_cast<unsigned>((y1 - y0) * (x1 - x0));
            // Adding half the divisor rounds to the nearest: a sum of 10 over 4 pixels gives 3,
            // not 2.
            for (int c = 0; c < 4; ++c)
                out[(static_cast<size_t>(y) * w + x) * 4 + c] =
                    static_cast<std::uint8_t>((sum[c] + n / 2) / n);
        }
    }
    return out;
}

void upload_with_mipmaps(const std::vector<std::uint8_t>& rgba, int width, int height) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);  // RGBA rows are whole words
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.data());
    std::vector<std::uint8_t> level = rgba;
    int w = width, h = height, n = 0;
    while (w > 1 || h > 1) {
        level = half_size(level, w, h);
        // Halved just as half_size does it, so the size matches the buffer: 5 x 3 goes to 2 x 1,
        // then 1 x 1.
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
        glTexImage2D(GL_TEXTURE_2D, ++n, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, n);
}

}  // namespace render
