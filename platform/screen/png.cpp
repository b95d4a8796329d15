/*
 * Writes a Surface out as a PNG and reads a PNG back into pixels, with libpng doing the coding.
 * The two public functions own the buffers, the libpng structs and the file; the small helpers
 * make the libpng calls that can fail, and turn an error jump into a false return. Reading goes in
 * two steps, header then image, because the buffers between them are sized from the header.
 */
#include "screen/png.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "screen/output_file.h"

namespace w16 {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// libpng reports errors through a callback that must not return: it longjmps back to
// the setjmp in the caller. The message is kept here. The functions that call setjmp
// hold no C++ objects of their own, so the jump skips no destructor.
struct PngErrors {
    char message[200] = "";
};

void on_error(png_structp png, png_const_charp message) {
    auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
    // Copied, and cut to 199 characters if longer, since the jump abandons the frames in which the
    // text may have been built.
    std::snprintf(errors->message, sizeof errors->message, "%s", message);
    png_longjmp(png, 1);
}

// Dropped on purpose: libpng's default handler would print warnings to stderr.
void on_warning(png_structp, png_const_charp) {}

bool encode(png_structp png, png_infop info, std::FILE* file, const Surface& surface, png_bytep row) {
    // A jump target is valid only while the function that set it is running, so each helper sets
    // its own before its first libpng call.
    if (setjmp(png_jmpbuf(png))) return false;
    const int w = surface.width();
    const int h = surface.height();
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) {
        const Pixel* src = surface.pixels() + size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            // The casts keep the low eight bits: 0x00123456 is stored as 0x12, 0x34, 0x56.
            row[3 * x] = png_byte(src[x] >> 16);
            row[3 * x + 1] = png_byte(src[x] >> 8);
            row[3 * x + 2] = png_byte(src[x]);
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    return true;
}

// Reads the header and sets up the conversion to 8-bit RGB.
bool decode_header(png_structp png, png_infop info, std::FILE* file, png_uint_32* w, png_uint_32* h) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    // read_png has already consumed the signature; without this libpng would look for it again at
    // byte 8 and fail.
    png_set_sig_bytes(png, 8);
    // Snapshots are at most a few thousand pixels square; refuse absurd headers.
    png_set_user_limits(png, 16384, 16384);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    // Applies the conversions requested above to info, so the row size checked below is that of
    // the converted rows.
    png_read_update_info(png, info);
    *w = png_get_image_width(png, info);
    *h = png_get_image_height(png, info);
    // read_png allots exactly three bytes a pixel, so a wider row would overrun its buffer. The
    // error jumps to the setjmp above and comes back as false.
    if (png_get_rowbytes(png, info) != size_t(*w) * 3) png_error(png, "unexpected row layout");
    return true;
}

bool decode_image(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

bool write_png(const Surface& surface, const std::string& path, std::string& error) {
    if (surface.width() <= 0 || surface.height() <= 0) {
        error = path + ": the screen is empty";
        return false;
    }
    OutputFile file;
    if (!file.open(path, error)) return false;
    PngErrors errors;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, on_error, on_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_byte> row(size_t(surface.width()) * 3);
    // Cleared so that a value left by an earlier call is not reported as the cause of a failure
    // here.
    errno = 0;
    bool ok = info && encode(png, info, file.stream(), surface, row.data());
    // libpng says only "Write Error" when the file cannot take the bytes; errno says why.
    if (!ok) error = path + ": " + (!info ? "out of memory" : errno ? std::strerror(errno) : errors.message);
    png_destroy_write_struct(&png, &info);
    // Committed only after a complete encode.
    return ok && file.commit(error);
}

bool read_png(const std::string& path, int& w, int& h, std::vector<Pixel>& out, std::string& error) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    png_byte signature[8];
    if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        error = path + ": not a PNG file";
        return false;
    }
    PngErrors errors;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, on_error, on_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    png_uint_32 width = 0, height = 0;
    bool ok = info && decode_header(png, info, file.get(), &width, &height);
    std::vector<png_byte> image;
    std::vector<png_bytep> rows;
    if (ok) {
        // The header limits cap this at 16384 * 16384 * 3 = 805306368 bytes.
        image.resize(size_t(width) * 3 * height);
        rows.resize(height);
        // At width 5, row 2 starts at byte 30.
        for (png_uint_32 y = 0; y < height; ++y) rows[y] = image.data() + size_t(y) * width * 3;
        ok = decode_image(png, rows.data());
    }
    if (!ok) error = path + ": " + (info ? errors.message : "out of memory");
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) return false;
    // Built aside, so the caller's values change only once decoding has succeeded.
    std::vector<Pixel> pixels(size_t(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = make_pixel(image[3 * i], image[3 * i + 1], image[3 * i + 2]);
    w = int(width);
    h = int(height);
    out = std::move(pixels);
    return true;
}

}  // namespace w16
