#pragma once
// Writes RGBA pictures as PNG files (screenshots).

#include <cstdint>
#include <string>
#include <vector>

namespace render {

// `rgba` holds width x height pixels, top row first. Returns an error message, empty on success.
std::string write_png(const std::string& path, int width, int height,
                      const std::vector<std::uint8_t>& rgba);

}  // namespace render
