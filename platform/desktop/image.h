// The image decoder: PNG bytes to an 8-bit RGBA image, and back to PNG for
// consumers that take images as files.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/result.h"

namespace ovrix {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // 8-bit RGBA, rows top to bottom, no padding

  bool operator==(const Image&) const = default;
};

// Decodes a PNG; images without alpha get an opaque alpha channel.
Result<Image> decode_png(std::span<const uint8_t> png);
// Encodes an image as PNG; an error for inconsistent dimensions.
Result<std::vector<uint8_t>> encode_png(const Image& image);

}  // namespace ovrix
