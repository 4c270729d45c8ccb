/*
 * Turns a Picture into pixels or into one of three file forms. Render resolves font, palette and
 * colours for every cell and paints its glyph; the writers lay the cells out as bytes and end with
 * a record from BinaryTextSauce. They pass the byte count before appending that record, so its
 * file size covers the art alone. True colours, when there are any, are looked up by the same
 * index as the cells, so the two vectors must have equal length.
 */
#include "formats/render.h"

#include "formats/sauce.h"

namespace tarn::formats {
namespace {

std::uint32_t Pixel(Rgb c) {
  return static_cast<std::uint32_t>(c.r) << 16 | c.g << 8 | c.b;
}

// The ROM font at `height` lines a glyph: its own when there is one of that height, else the
// 8 x 16's lines sampled.
Font RomFont(const RomFonts& roms, int height) {
  Font f;
  f.height = height;
  // Heights other than 14 and 8 leave this span empty and go on to the sampling. A font is taken
  // only at its exact size, 14 * 256 = 3584 bytes for the 8 x 14.
  const std::span<const std::uint8_t> own = height == 14  ? roms.font14
                                            : height == 8 ? roms.font8
                                                          : std::span<const std::uint8_t>{};
  if (own.size() == static_cast<std::size_t>(height) * 256) {
    f.bitmaps.assign(own.begin(), own.end());
    return f;
  }
  // Zeroed first, so that without a full 8 x 16 font the glyphs come out blank instead of being
  // read past the span's end.
  f.bitmaps.assign(static_cast<std::size_t>(height) * 256, 0);
  const std::span<const std::uint8_t> rom = roms.font16;
  if (rom.size() < 4096) return f;
  for (int g = 0; g < 256; ++g) {
    for (int y = 0; y < height; ++y) {
      f.bitmaps[static_cast<std::size_t>(g * height + y)] =
          rom[static_cast<std::size_t>(g * 16 + y * 16 / height)];
    }
  }
  return f;
}

}  // namespace

Image Render(const Picture& picture, const RomFonts& rom_fonts) {
  const Font font =
      picture.font ? *picture.font : RomFont(rom_fonts, RomFontHeight(picture.font_name));
  const Palette& palette = picture.palette ? *picture.palette : DefaultPalette();
  const int cw = picture.letter_width == 9 ? 9 : 8;
  const int ch = font.height;
  Image image;
  image.width = picture.width * cw;
  image.height = picture.height * ch;
  image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
  const bool wide_font = font.glyphs == 512;
  for (int r = 0; r < picture.height; ++r) {
    for (int c = 0; c < picture.width; ++c) {
      const std::size_t i = static_cast<std::size_t>(r) * picture.width + c;
      const Cell cell = picture.cells[i];
      int glyph = cell.character;
      // With 512 glyphs, attribute bit 3 picks the upper half: character 0x41 becomes glyph 0x141.
      // The bitmaps must then hold 512 * height bytes.
      if (wide_font && (cell.attribute & 0x08)) glyph += 256;
      // Without iCE the top bit means blink, which a still picture leaves out: attribute 0x9F has
      // background 9 with iCE and 1 without.
      const int bg_index = picture.ice ? cell.attribute >> 4 : (cell.attribute >> 4) & 7;
      std::uint32_t fg = Pixel(palette[cell.attribute & 15]);
      std::uint32_t bg = Pixel(palette[static_cast<std::size_t>(bg_index)]);
      // Foreground and background are overridden separately, so a cell may mix one true colour
      // with one from the palette.
      if (!picture.true_colours.empty()) {
        const TrueColour& t = picture.true_colours[i];
        if (t.has_foreground) fg = Pixel(t.foreground);
        if (t.has_background) bg = Pixel(t.background);
      }
      const std::uint8_t* bits = font.bitmaps.data() + static_cast<std::size_t>(glyph) * ch;
      // Line-drawing characters carry their last column into the ninth, as the VGA does.
      const bool extend = cell.character >= 0xC0 && cell.character <= 0xDF;
      for (int y = 0; y < ch; ++y) {
        std::uint32_t* out =
            image.pixels.data() + static_cast<std::size_t>(r * ch + y) * image.width + c * cw;
        const std::uint8_t row = bits[y];
        for (int x = 0; x < 8; ++x) out[x] = (row & (0x80 >> x)) ? fg : bg;
        // Outside the line-drawing range the ninth dot is background, which keeps the gap between
        // letters.
        if (cw == 9) out[8] = extend && (row & 1) ? fg : bg;
      }
    }
  }
  return image;
}

// Only characters and attributes are written; a palette, font or true colours of the picture's own
// are dropped.
std::vector<std::uint8_t> BinaryText(const Picture& picture) {
  std::vector<std::uint8_t> out;
  out.reserve(picture.cells.size() * 2 + 1 + kSauceBytes);
  for (const Cell& c : picture.cells) {
    out.push_back(c.character);
    out.push_back(c.attribute);
  }
  const std::vector<std::uint8_t> sauce =
      BinaryTextSauce(picture, static_cast<std::uint32_t>(out.size()));
  out.insert(out.end(), sauce.begin(), sauce.end());
  return out;
}

// With true colours present, the cells are recoloured against a new palette before anything is
// written, on copies, so the picture stays as it was. Otherwise cells and palette go out
// unchanged.
std::vector<std::uint8_t> XBinFile(const Picture& picture) {
  Palette palette = picture.palette ? *picture.palette : DefaultPalette();
  std::vector<Cell> cells = picture.cells;
  bool ice = picture.ice;
  if (!picture.true_colours.empty()) {
    // The colours each cell shows, gathered into a palette of their own.
    std::vector<Rgb> used;
    // Returns the colour's place in `used`, adding it when new, so entries are numbered in order
    // of first appearance.
    auto index = [&](Rgb c) -> int {
      for (std::size_t k = 0; k < used.size(); ++k) {
        if (used[k] == c) return static_cast<int>(k);
      }
      used.push_back(c);
      return static_cast<int>(used.size()) - 1;
    };
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const Cell cell = cells[i];
      const TrueColour& t = picture.true_colours[i];
      // This loop still needs the old palette and the old iCE meaning; both are replaced after it
      // ends.
      const int bg_index = ice ? cell.attribute >> 4 : (cell.attribute >> 4) & 7;
      const int fg = index(t.has_foreground ? t.foreground : palette[cell.attribute & 15]);
      const int bg =
          index(t.has_background ? t.background : palette[static_cast<std::size_t>(bg_index)]);
      // The masks would fold a 17th colour onto entry 0, but such a picture is given up just
      // below, before these cells are used.
      cells[i].attribute = static_cast<std::uint8_t>((bg & 15) << 4 | (fg & 15));
    }
    if (used.size() > 16) return {};
    // Entries past the gathered colours keep their old values; no cell refers to them.
    std::copy(used.begin(), used.end(), palette.begin());
    // Background indices may now reach 15, so bit 7 has to count as colour, not blink.
    ice = true;
  }
  std::vector<std::uint8_t> out = {'X', 'B', 'I', 'N', 0x1A};
  auto le16 = [&](int v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  le16(picture.width);
  le16(picture.height);
  const Font* font = picture.font ? &*picture.font : nullptr;
  out.push_back(static_cast<std::uint8_t>(font ? font->height : 16));
  // Palette, font, iCE and 512-glyph bits. The compression bit, 0x04, stays clear because the
  // cells follow as raw pairs.
  out.push_back(static_cast<std::uint8_t>(0x01 | (font ? 0x02 : 0) | (ice ? 0x08 : 0) |
                                          (font && font->glyphs == 512 ? 0x10 : 0)));
  for (const Rgb& c : palette) {
    // XBin palettes hold 6 bits a channel: 0xAA is stored as 0x2A.
    for (std::uint8_t v : {c.r, c.g, c.b}) out.push_back(static_cast<std::uint8_t>(v >> 2));
  }
  if (font) out.insert(out.end(), font->bitmaps.begin(), font->bitmaps.end());
  for (const Cell& c : cells) {
    out.push_back(c.character);
    out.push_back(c.attribute);
  }
  // The record also keeps cells that happen to end in "SAUCE" from being taken for one.
  std::vector<std::uint8_t> sauce =
      BinaryTextSauce(picture, static_cast<std::uint32_t>(out.size()));
  // The 1 steps over the EOF byte; 94 and 95 are the record's data and file type. This holds
  // because BinaryTextSauce copies no comments, so no comment block comes in between.
  sauce[1 + 94] = kSauceXBin;
  sauce[1 + 95] = 0;
  out.insert(out.end(), sauce.begin(), sauce.end());
  return out;
}

std::vector<std::uint8_t> TundraFile(const Picture& picture) {
  const Palette& palette = picture.palette ? *picture.palette : DefaultPalette();
  std::vector<std::uint8_t> out = {24, 'T', 'U', 'N', 'D', 'R', 'A', '2', '4'};
  // Each colour takes four bytes, the first zero, the layout RgbOf in the reader expects.
  auto rgb = [&](Rgb c) { out.insert(out.end(), {0, c.r, c.g, c.b}); };
  auto be32 = [&](int v) {
    for (int shift = 24; shift >= 0; shift -= 8)
      out.push_back(static_cast<std::uint8_t>(v >> shift));
  };
  for (std::size_t i = 0; i < picture.cells.size(); ++i) {
    const Cell c = picture.cells[i];
    const TrueColour t = picture.true_colours.empty() ? TrueColour{} : picture.true_colours[i];
    const int bg_index = picture.ice ? c.attribute >> 4 : (c.attribute >> 4) & 7;
    // Every cell says its colours: command 6, the character, foreground, background.
    out.push_back(6);
    out.push_back(c.character);
    rgb(t.has_foreground ? t.foreground : palette[c.attribute & 15]);
    rgb(t.has_background ? t.background : palette[static_cast<std::size_t>(bg_index)]);
  }
  // A move to the row below the last, so that a reader counting rows by the cursor sees them all.
  out.push_back(1);
  be32(picture.height);
  be32(0);
  // Clearing the font in a copy makes BinaryTextSauce write the font name, which it omits for a
  // picture with its own font. The font's bitmaps are not stored in this format.
  Picture described = picture;
  described.font.reset();
  std::vector<std::uint8_t> sauce =
      BinaryTextSauce(described, static_cast<std::uint32_t>(out.size()));
  // Needed for the width: the cells carry no positions, and StreamWidth uses TInfo1 only for
  // character data, falling back to 80 columns otherwise.
  sauce[1 + 94] = kSauceCharacter;
  sauce[1 + 95] = 8;  // TundraDraw
  out.insert(out.end(), sauce.begin(), sauce.end());
  return out;
}

}  // namespace tarn::formats
