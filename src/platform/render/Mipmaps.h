#pragma once
// Textures with their smaller levels made here, by averaging each 2 x 2 block, instead of by the
// GL driver: a software driver draws every level with a shader it compiles first, which cost the
// first frame of a city street a third of a second.

#include <cstdint>
#include <vector>

namespace render {

// The next smaller level of an RGBA picture of `width` x `height` (top row first): half as wide
// and high, rounded down, at least one pixel; each pixel the mean of the up to 2 x 2 pixels it
// covers (a last odd row or column is folded into the pixels beside it).
std::vector<std::uint8_t> half_size(const std::vector<std::uint8_t>& rgba, int width, int height);

// Fills the bound GL_TEXTURE_2D with an RGBA picture and every smaller level down to 1 x 1.
void upload_with_mipmaps(const std::vector<std::uint8_t>& rgba, int width, int height);

}  // namespace render
