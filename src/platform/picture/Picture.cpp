/*
 * Turns PNG bytes into RGBA pixels and checks the sprites that Image components name. Bytes come
 * from a content source, pass through libpng's simplified read API and end as a Picture or as an
 * error text. The checker runs that same path and keeps just the text, so it accepts a file
 * exactly when loading it would succeed. Failures travel as return values and strings.
 */
#include "Picture.h"

#include <png.h>

#include <map>
#include <nlohmann/json.hpp>

#include "platform/engine/SceneFile.h"

namespace picture {

bool is_picture_file(const std::string& sprite) {
    // The match is case-sensitive and needs a name before the extension: "a.png" passes, while
    // ".png" and "a.PNG" do not.
    return sprite.size() > 4 && sprite.compare(sprite.size() - 4, 4, ".png") == 0;
}

std::optional<Picture> decode_png(const std::string& bytes, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        error = std::string("not a PNG picture (") + image.message + ")";
        png_image_free(&image);
        return std::nullopt;
    }
    // Must be set before the size is computed and the pixels are read: both follow this format,
    // four bytes a pixel.
    image.format = PNG_FORMAT_RGBA;
    // A huge header on a small file is a broken file, not a picture to make room for.
    if (image.width == 0 || image.height == 0 || image.width > 8192 || image.height > 8192) {
        error = "a PNG of " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                " pixels is not a picture the game draws";
        png_image_free(&image);
        return std::nullopt;
    }
    Picture p;
    p.width = static_cast<int>(image.width);
    p.height = static_cast<int>(image.height);
    // A 2x3 picture takes 24 bytes; the 8192 limit caps this at 256 MiB.
    p.rgba.resize(PNG_IMAGE_SIZE(image));
    // Stride 0 means tightly packed rows, top first. On success libpng has already released its
    // state, so the return below frees nothing.
    if (!png_image_finish_read(&image, nullptr, p.rgba.data(), 0, nullptr)) {
        error = std::string("a broken PNG picture (") + image.message + ")";
        png_image_free(&image);
        return std::nullopt;
    }
    return p;
}

std::optional<Picture> read_picture(const engine::ContentSource& source, const std::string& path,
                                    std::string& error) {
    auto bytes = source.read_file(path);
    if (!bytes) {
        error = "no picture file \"" + path + "\"";
        return std::nullopt;
    }
    std::string why;
    auto p = decode_png(*bytes, why);
    // The decoder's texts start with "not a", "a PNG of" or "a broken" to complete this sentence.
    if (!p) error = "\"" + path + "\" is " + why;
    return p;
}

std::vector<engine::LoadError> check_pictures(engine::Content& content) {
    std::vector<engine::LoadError> out;
    const engine::ContentSource* source = content.source();
    std::map<std::string, std::string> checked;  // sprite -> problem ("" when sound)
    engine::for_each_component_data(
        content, "Image",
        [&](const std::string& file, const std::string& path, const nlohmann::json& c) {
            auto sprite = c.find("sprite");
            if (sprite == c.end() || !sprite->is_string()) return;
            std::string name = sprite->get<std::string>();
            if (name.empty() || name == "circle" || name == "square") return;
            auto it = checked.find(name);
            // A sprite used by several Images is decoded once; later uses repeat the stored
            // result.
            if (it == checked.end()) {
                std::string error;
                if (!is_picture_file(name))
                    error =
                        "sprite \"" + name + "\" is neither \"circle\", \"square\" nor a .png file";
                else if (!source)
                    error = "no content files to read \"" + name + "\" from";
                else
                    read_picture(*source, name, error);
                it = checked.emplace(name, error).first;
            }
            // The text stays empty when reading succeeded.
            if (!it->second.empty()) out.push_back({file, path, it->second});
        });
    return out;
}

}  // namespace picture
