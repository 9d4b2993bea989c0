/*
 * Builds tiny PNG files in memory, decodes them to RGBA bytes, and runs the sprite check over a
 * small scene. The builder writes proper chunks with zlib's compression and checksums, so no
 * picture is needed on disk. One sample picture is decoded whole, cut short for the failure cases,
 * and stored beside the scene as both a good and a broken sprite.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <nlohmann/json.hpp>

#include "platform/picture/Picture.h"

namespace {

using nlohmann::json;

// A PNG file of 8-bit samples: `kind` 6 is RGBA, 3 a palette (`palette` holds its PLTE), each
// row of `rows` already led by its filter byte.
std::string png(int w, int h, int kind, const std::string& rows, const std::string& palette = "") {
    auto be = [](std::uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    // The length counts the body alone, while the CRC covers the type letters and the body.
    auto chunk = [&](const std::string& type, const std::string& body) {
        std::string typed = type + body;
        auto crc =
            crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
        return be(static_cast<std::uint32_t>(body.size())) + typed +
               be(static_cast<std::uint32_t>(crc));
    };
    // IHDR is 13 bytes: two 4-byte sizes, bit depth 8, the colour type, then zeros for
    // compression, filter method and no interlacing.
    std::string header = be(w) + be(h) + std::string{8, char(kind), 0, 0, 0};
    // compress reads size as the room it has and overwrites it with the bytes used, so it starts
    // at the worst case and the buffer is cut back afterwards.
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size,
             reinterpret_cast<const Bytef*>(rows.data()), static_cast<uLong>(rows.size()));
    packed.resize(size);
    return "\x89PNG\r\n\x1a\n" + chunk("IHDR", header) +
           (palette.empty() ? "" : chunk("PLTE", palette)) + chunk("IDAT", packed) +
           chunk("IEND", "");
}

// The length is explicit because the literal starts with a zero byte, which would otherwise end
// the string. Nine bytes are one filter byte and two four-byte pixels.
const std::string kRedAndSeeThroughBlue =
    png(2, 1, 6, std::string("\0\xff\0\0\xff\0\0\xff\x80", 9));

using Files = engine::MemorySource;

}  // namespace

TEST(Picture, DecodesRgbaAndPalettePicturesToRgba) {
    std::string error;
    auto p = picture::decode_png(kRedAndSeeThroughBlue, error);
    ASSERT_TRUE(p) << error;
    EXPECT_EQ(p->width, 2);
    EXPECT_EQ(p->height, 1);
    EXPECT_EQ(p->rgba, (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 255, 128}));

    // Two rows of a two-colour palette: green over white, opaque.
    auto q = picture::decode_png(
        png(1, 2, 3, std::string("\0\0\0\1", 4), std::string("\0\xff\0\xff\xff\xff", 6)), error);
    ASSERT_TRUE(q) << error;
    EXPECT_EQ(q->rgba, (std::vector<std::uint8_t>{0, 255, 0, 255, 255, 255, 255, 255}));
}

TEST(Picture, RefusesWhatIsNotAWholePng) {
    // The signature and IHDR take 33 bytes, so a cut at 40 stops inside the IDAT chunk's own
    // header.
    for (const std::string& bytes :
         {std::string(), std::string("GIF89a"), kRedAndSeeThroughBlue.substr(0, 40)}) {
        std::string error;
        EXPECT_FALSE(picture::decode_png(bytes, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(Picture, TheValidatorNamesMissingBrokenAndUnknownSpritesWhereTheyAreUsed) {
    auto image = [](const char* sprite) { return json{{"class", "Image"}, {"sprite", sprite}}; };
    json scene = {{"name", "s"},
                  {"objects",
                   {{{"name", "Canvas"},
                     {"children",
                      {{{"name", "ok"}, {"components", {image("ui/ok.png")}}},
                       {{"name", "again"}, {"components", {image("ui/ok.png")}}},
                       {{"name", "dot"}, {"components", {image("circle")}}},
                       {{"name", "plain"}, {"components", {image("square")}}},
                       {{"name", "gone"}, {"components", {image("ui/gone.png")}}},
                       {{"name", "bad"}, {"components", {image("ui/bad.png")}}},
                       {{"name", "photo"}, {"components", {image("ui/photo.jpg")}}}}}}}}};
    auto files = std::make_shared<Files>();
    files->files = {{"scenes/manifest.json", R"({"build": ["s"]})"},
                    {"scenes/s.json", scene.dump()},
                    {"ui/ok.png", kRedAndSeeThroughBlue},
                    {"ui/bad.png", kRedAndSeeThroughBlue.substr(0, 50)},
                    {"ui/photo.jpg", "\xff\xd8\xff"}};
    engine::Content content(files);
    auto errors = picture::check_pictures(content);
    // The sprites "circle" and "square" have no file yet raise no error, and the errors come in
    // the order of the objects in the scene.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0].object_path, "/Canvas/gone");
    EXPECT_NE(errors[0].message.find("no picture file \"ui/gone.png\""), std::string::npos)
        << errors[0].message;
    EXPECT_EQ(errors[1].object_path, "/Canvas/bad");
    EXPECT_NE(errors[1].message.find("ui/bad.png"), std::string::npos) << errors[1].message;
    EXPECT_EQ(errors[2].object_path, "/Canvas/photo");
    EXPECT_NE(errors[2].message.find("ui/photo.jpg"), std::string::npos) << errors[2].message;
}
