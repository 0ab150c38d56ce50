#pragma once
// Windows icon files (".ico") as the host's icon containers and the client's own icons hold them: a
// directory of images, each either a PNG stream or a device-independent bitmap with its AND mask. The file
// comes from the host, so every count, offset and size is checked against the file before it is used.
// No Qt here: the fuzz build reads icon files without the user interface.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct xfIconImage {
    int width = 0;  // pixels (a stored 0 means 256)
    int height = 0; // pixels: half the stored bitmap height, or the directory's for a PNG image
    int bitCount = 0;
    bool png = false;
    std::vector<std::uint8_t> data; // the image's bytes as stored
};

// The largest icon file read: far above any real icon, small enough to read whole.
inline constexpr std::uintmax_t kMaxIconFileSize = 4u * 1024u * 1024u;

// Parses the directory and copies each image; false (and no images) for a file that is not an icon file
// (reserved word not 0, type not 1, no image), or whose directory or images do not lie inside the file.
bool xfParseIconFile(const std::vector<std::uint8_t>& bytes, std::vector<xfIconImage>& images);
// Reads and parses a file of at most kMaxIconFileSize bytes.
bool xfReadIconFile(const std::filesystem::path& path, std::vector<xfIconImage>& images);

// Decodes a bitmap image (1, 4, 8, 24 or 32 bits) into width × height pixels 0xAARRGGBB, top row first;
// pixels the AND mask marks are transparent. False for PNG images and for bitmaps whose header, palette or
// rows do not fit the image's bytes.
bool xfDecodeIconBitmap(const xfIconImage& image, std::vector<std::uint32_t>& pixels);
