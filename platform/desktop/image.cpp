/*
 * Converts between PNG bytes and tightly packed RGBA pixels through GdkPixbuf. Decoding checks the
 * signature, walks the chunks to the end marker, lets the library decode, adds alpha where it is
 * absent and copies the rows without their padding. Encoding checks that the buffer matches the
 * dimensions, wraps it as a pixbuf and saves that to memory. Failures in either direction come
 * back as an Error.
 */
#include "platform/desktop/image.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include <cstring>

#include "platform/core/gobject_ptr.h"

namespace ovrix {
namespace {

// Each chunk: 4-byte big-endian data length, 4-byte type, data, 4-byte CRC.
bool reaches_end_chunk(std::span<const uint8_t> chunks) {
  // 12 bytes is the smallest chunk: length, type and CRC with no data. Fewer bytes left means the
  // end chunk was never reached.
  while (chunks.size() >= 12) {
    const uint64_t length =
        (uint64_t{chunks[0]} << 24) | (uint64_t{chunks[1]} << 16) | (uint64_t{chunks[2]} << 8) | uint64_t{chunks[3]};
    // Subtracting from the size, known to be at least 12, cannot wrap. With 20 bytes left, a
    // length of 8 fits exactly and 9 is refused.
    if (length > chunks.size() - 12) return false;
    if (std::memcmp(chunks.data() + 4, "IEND", 4) == 0) return true;
    chunks = chunks.subspan(static_cast<size_t>(12 + length));
  }
  return false;
}

}  // namespace

Result<Image> decode_png(std::span<const uint8_t> png) {
  static constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (png.size() < sizeof kSignature || std::memcmp(png.data(), kSignature, sizeof kSignature) != 0)
    return Error{"not a PNG image"};
  // The decoder draws what it has of a truncated file without complaint, so
  // the chunks are walked first: the image must reach its end chunk.
  if (!reaches_end_chunk(png.subspan(sizeof kSignature))) return Error{"truncated PNG image"};
  // The stream reads the caller's bytes in place and does not free them; png outlives it because
  // both stay within this call.
  auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_data(png.data(), png.size(), nullptr));
  GErrorOut err;
  auto loaded = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_stream(stream.get(), nullptr, err.out()));
  if (!loaded) return Error{err ? err.message() : std::string("the PNG holds no image")};
  GdkPixbuf* decoded = loaded.get();
  if (gdk_pixbuf_get_colorspace(decoded) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(decoded) != 8)
    return Error{"unsupported PNG pixel format"};

  // Takes a second reference, so loaded and rgba each release their own whether or not a
  // conversion replaces rgba.
  auto rgba = GObjectPtr<GdkPixbuf>::retain(decoded);
  if (!gdk_pixbuf_get_has_alpha(decoded))
    rgba = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0));
  if (!rgba) return Error{"cannot convert the PNG to RGBA"};

  Image image;
  image.width = gdk_pixbuf_get_width(rgba.get());
  image.height = gdk_pixbuf_get_height(rgba.get());
  const int stride = gdk_pixbuf_get_rowstride(rgba.get());
  const size_t row = static_cast<size_t>(image.width) * 4;
  const guchar* pixels = gdk_pixbuf_read_pixels(rgba.get());
  image.rgba.resize(row * static_cast<size_t>(image.height));
  // Rows are copied one by one because the pixbuf's stride may be larger than width * 4, while
  // Image allows no padding.
  for (int y = 0; y < image.height; ++y)
    std::memcpy(image.rgba.data() + row * static_cast<size_t>(y), pixels + static_cast<ptrdiff_t>(stride) * y, row);
  return image;
}

Result<std::vector<uint8_t>> encode_png(const Image& image) {
  // The pixbuf trusts the dimensions it is given, so a buffer of another size must be refused
  // first. A 2 by 3 image needs exactly 24 bytes.
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
    return Error{"the image's size does not match its pixels"};
  GBytesPtr bytes(g_bytes_new(image.rgba.data(), image.rgba.size()));
  auto pixbuf = GObjectPtr<GdkPixbuf>::adopt(
      gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height, image.width * 4));
  if (!pixbuf) return Error{"cannot wrap the image"};
  gchar* buffer = nullptr;
  gsize size = 0;
  GErrorOut err;
  if (!gdk_pixbuf_save_to_buffer(pixbuf.get(), &buffer, &size, "png", err.out(), nullptr))
    return Error{"cannot encode PNG: " + err.message()};
  GCharPtr owned(buffer);
  return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(buffer),
                              reinterpret_cast<const uint8_t*>(buffer) + size);
}

}  // namespace ovrix
