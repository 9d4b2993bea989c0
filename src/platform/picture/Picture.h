#pragma once
// Pictures of the interface: PNG files under content/ (content/ui/*.png) that an Image names in
// its `sprite`. A sprite ending in ".png" is such a file; "circle" and "square" (and no sprite)
// are shapes the renderer draws itself from the image's colour. No GL here: the validator checks
// the files with this and the window build draws what it returns.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Content.h"

namespace picture {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width x height pixels, top row first, 8 bits a channel
};

// Whether a sprite names a picture file (rather than a drawn shape).
bool is_picture_file(const std::string& sprite);

// Decodes the bytes of a PNG file of any colour type into RGBA. Nothing, with `error` set, when
// they are not a PNG or are cut short.
std::optional<Picture> decode_png(const std::string& bytes, std::string& error);

// Reads and decodes a picture by its path inside the content ("ui/coins.png").
std::optional<Picture> read_picture(const engine::ContentSource& source, const std::string& path,
                                    std::string& error);

// Every Image in the content's scenes and templates whose sprite is neither a drawn shape nor a
// picture file that exists and decodes, one problem per use.
std::vector<engine::LoadError> check_pictures(engine::Content& content);

}  // namespace picture
