#include "host/common/export.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>

#include "content/codepages.h"
#include "content/content_store.h"
#include "formats/sauce.h"
#include "host/common/atomic_file.h"
#include "host/common/png.h"
#include "platform/bios/builtin_font.h"
#include "platform/extender/file_service.h"
#include "platform/vga/text_render.h"

namespace tarn::host {
namespace {

using content::ByteView;
using content::ContentStore;

class Writer {
 public:
  explicit Writer(std::filesystem::path root, bool pictures = true)
      : root_(std::move(root)), pictures_(pictures) {}

  bool Bytes(const std::filesystem::path& name, ByteView bytes) {
    const std::filesystem::path path = root_ / name;
    if (!Prepare(name)) return false;
    if (!WriteFileAtomically(
            path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
      return Fail(path, "cannot write");
    }
    ++files_;
    return true;
  }

  bool Text(const std::filesystem::path& name, const std::string& text) {
    return Bytes(name, ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }

  // Cells are (character, attribute) pairs.
  bool Picture(const std::filesystem::path& name, ByteView cells, int columns, int rows,
               ByteView font) {
    if (!pictures_) return true;
    const std::filesystem::path path = root_ / name;
    if (!Prepare(name)) return false;
    std::vector<std::uint32_t> pixels = platform::RenderTextCells(cells, columns, rows, font);
    std::string why;
    if (!WritePng(path, pixels, columns * 8, rows * 16, &why)) return Fail(path, why);
    ++files_;
    return true;
  }

  const std::string& error() const { return error_; }
  int files() const { return files_; }

 private:
  // The export replaces the files it writes below the root and nothing else: each file goes in
  // by a rename (a link in its place is replaced, never written through), its subfolder must be
  // a folder of its own rather than a link to one elsewhere, and a FIFO, a device or a folder
  // where a file goes is left as it is.
  bool Prepare(const std::filesystem::path& name) {
    std::error_code ec;
    std::filesystem::create_directories(root_, ec);
    if (ec) {
      // The folder that could not be made is the first one missing on the way down.
      std::filesystem::path at = root_;
      std::error_code exists_ec;
      while (at.has_relative_path() && at.has_parent_path() && at.parent_path() != at &&
             !std::filesystem::exists(at.parent_path(), exists_ec)) {
        at = at.parent_path();
      }
      error_ = "cannot make the folder " + at.string() + ": " + ec.message();
      return false;
    }
    std::filesystem::path at = root_;
    for (const auto& part : name.parent_path()) {
      at /= part;
      struct stat info {};
      if (::lstat(at.c_str(), &info) != 0 && !std::filesystem::create_directory(at, ec) && ec) {
        return Fail(at, ec.message());
      }
      if (::lstat(at.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return Fail(at, "not a folder of its own (a link or a file); left as it is");
      }
    }
    const std::filesystem::path path = root_ / name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
      return Fail(path, "not a regular file; left as it is");
    }
    return true;
  }

  bool Fail(const std::filesystem::path& path, const std::string& why) {
    error_ = path.string() + ": " + why;
    return false;
  }

  std::filesystem::path root_;
  bool pictures_;
  std::string error_;
  int files_ = 0;
};

// Text rows (80 bytes each) as cells the way the viewer shows them: CR and LF as spaces, 07h.
std::vector<std::uint8_t> RowsAsCells(ByteView rows) {
  std::vector<std::uint8_t> cells;
  cells.reserve(rows.size() * 2);
  for (std::uint8_t b : rows) {
    cells.push_back(b == 0x0D || b == 0x0A ? 0x20 : b);
    cells.push_back(0x07);
  }
  return cells;
}

struct Document {
  int menuItem;
  const char* stem;
  bool mazovia;
};
// The title of tune k (0 or 1) from its music-box label: characters 1 to 19, spaces trimmed,
// made safe for a file name.
std::string TuneTitle(ByteView labels, int k) {
  std::size_t at = 0;
  for (int i = 0; i < k && at < labels.size(); ++i) {
    while (at < labels.size() && labels[at] != 0) ++at;
    ++at;
  }
  std::string title;
  for (std::size_t i = at + 1; i < std::min(at + 20, labels.size()) && labels[i] != 0; ++i) {
    const char c = static_cast<char>(labels[i]);
    title += (std::isalnum(static_cast<unsigned char>(c)) != 0) ? c : '_';
  }
  while (!title.empty() && title.back() == '_') title.pop_back();
  return title.empty() ? "tune" : title;
}

constexpr const char* kReadme =
    "tarn: the content of the pack, exported\n"
    "\n"
    "screens/  TITLE, MENU and END: the three full screens, 80 x 25 cells.\n"
    "          .BIN  binary text (character and attribute bytes) with a SAUCE record; the\n"
    "                characters are code page 437, shown with an IBM VGA 8 x 16 font\n"
    "                (ansilove -S FILE.BIN renders it).\n"
    "          .png  the screen as tarn shows it (640 x 400; the menu in the art font).\n"
    "pages/    the five documents: 0 editorial (Polish), 1 introduction (English),\n"
    "          3 appeal for support (Polish), 4 appeal for support (English), 5 the group.\n"
    "          .txt       UTF-8 text, one line a row.\n"
    "          PAGEn.TXT  the stored rows (78 characters and CR LF each) in the page's own code\n"
    "                     page: Mazovia for the Polish pages, code page 437 for the others.\n"
    "          PAGEn.ASC  the same rows for text-art tools, with a SAUCE record: the Polish\n"
    "                     pages re-encoded to CP852 (font \"IBM VGA 852\"), the English ones\n"
    "                     in code page 437 (\"IBM VGA\").\n"
    "          .png       the page as tarn shows it, in the text font, one tall picture.\n"
    "logos/    the 110 logos under the names S saves them as: 25 lines of 78 characters in\n"
    "          code page 437, and each as .png in the art font.\n"
    "fonts/    TEXT.F16 (code page 437 with the Polish letters of Mazovia) and ART.F16 (code\n"
    "          page 437): 256 glyphs of 8 x 16 pixels, 16 bytes each, the top row first.\n"
    "tunes/    the two tunes, 1 and 2 as the music box lists them: 31-instrument modules\n"
    "          (.MOD) that module players open; the program reads them as tarn!_1.dat and\n"
    "          tarn!_2.dat.\n"
    "items/    every stored item's bytes exactly as the program holds them.\n";

constexpr Document kDocuments[] = {
    {0, "0-editorial.pl", true}, {1, "1-introduction.en", false}, {3, "3-support.pl", true},
    {4, "4-support.en", false},  {5, "5-group.en", false},
};

// The tunes lie outside the content; they are read as the program reads them.
bool ExportTunes(Writer& out, const ContentStore& store, const ExportOptions& options,
                 ExportSummary& done) {
  const platform::FileService files(options.current_dir, options.data_dirs);
  for (int k = 0; k < 2; ++k) {
    const char* name = store.TuneFileName(k);
    auto bytes = files.ReadWholeFile(name, platform::kMaxModuleFileBytes);
    if (!bytes) {
      done.tunes_missing.emplace_back(name);
      continue;
    }
    const std::string file =
        std::to_string(k + 1) + "-" + TuneTitle(store.MusicMenuLabels(), k) + ".MOD";
    if (!out.Bytes(std::filesystem::path("tunes") / file, *bytes)) return false;
    ++done.tunes;
  }
  return true;
}

}  // namespace

bool ExportTunes(const std::filesystem::path& dir, std::string* error, const ExportOptions& options,
                 ExportSummary* summary) {
  Writer out(dir);
  ExportSummary done;
  const bool ok = ExportTunes(out, ContentStore(), options, done);
  if (!ok && error) *error = out.error();
  done.files = out.files();
  if (summary) *summary = done;
  return ok;
}

std::vector<std::uint8_t> WithSauce(std::span<const std::uint8_t> data, const SauceInfo& info) {
  formats::Sauce record;
  record.title = info.title;
  record.author = info.author;
  record.group = info.group;
  record.date = kReleaseDate;
  record.file_size = static_cast<std::uint32_t>(data.size());
  record.data_type = info.data_type;
  record.file_type = info.file_type;
  record.tinfo1 = info.tinfo1;
  record.tinfo2 = info.tinfo2;
  // Letter spacing 8 pixels, and the aspect flag: stretched as on a 4:3 monitor.
  record.flags = formats::kFlag8Dots | formats::kFlagLegacyAspect;
  record.font = info.font;
  std::vector<std::uint8_t> out(data.begin(), data.end());
  const auto sauce = formats::EncodeSauce(record);
  out.insert(out.end(), sauce.begin(), sauce.end());
  return out;
}

std::vector<std::uint8_t> WithSauce(std::span<const std::uint8_t> data, int columns,
                                    std::string_view title, std::string_view author,
                                    std::string_view group) {
  // FileType is the width / 2 for binary text; TInfo1 repeats the width for readers that
  // take it from there.
  return WithSauce(data, {.title = title,
                          .author = author,
                          .group = group,
                          .data_type = 5,
                          .file_type = static_cast<std::uint8_t>(columns / 2),
                          .tinfo1 = static_cast<std::uint16_t>(columns)});
}

std::vector<std::uint8_t> PageToAsc(std::span<const std::uint8_t> rows, bool mazovia) {
  std::vector<std::uint8_t> out;
  out.reserve(rows.size());
  for (std::size_t at = 0; at + ContentStore::kRowBytes <= rows.size();
       at += ContentStore::kRowBytes) {
    for (std::uint8_t b : rows.subspan(at, 78)) {
      if (b == 0) {
        out.push_back(' ');
      } else if (b < 0x80 || !mazovia) {
        out.push_back(b);
      } else {
        const char32_t c = content::ToUnicode(content::CodePage::kMazovia, b);
        out.push_back(content::Cp852HighByte(c).value_or('?'));
      }
    }
    out.push_back(0x0D);
    out.push_back(0x0A);
  }
  return out;
}

std::string PageToUtf8(std::span<const std::uint8_t> rows, bool mazovia) {
  const content::CodePage page = mazovia ? content::CodePage::kMazovia : content::CodePage::kCp437;
  std::string text;
  for (std::size_t at = 0; at + ContentStore::kRowBytes <= rows.size();
       at += ContentStore::kRowBytes) {
    ByteView row = rows.subspan(at, 78);
    auto end = std::find_if(row.rbegin(), row.rend(), [](std::uint8_t b) { return b != 0; }).base();
    for (auto it = row.begin(); it != end; ++it) {
      content::AppendUtf8(text, *it == 0 ? U' ' : content::ToUnicode(page, *it));
    }
    text += '\n';
  }
  return text;
}

std::string LogoFileName(std::span<const std::uint8_t> saveNameTable, int i) {
  std::string name;
  if (static_cast<std::size_t>(i + 1) * 16 <= saveNameTable.size()) {
    ByteView slot = saveNameTable.subspan(static_cast<std::size_t>(i) * 16, 16);
    for (std::uint8_t b : slot) {
      if (b == 0) break;
      name += static_cast<char>(b);
    }
  }
  // Only a plain 8.3 name of the pack's alphabet goes to the file system as it is.
  const bool safe =
      name.size() >= 5 && name.size() <= 12 && name.ends_with(".ASC") &&
      name.find('.') == name.size() - 4 && std::all_of(name.begin(), name.end() - 4, [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '!';
      });
  if (safe) return name;
  char fallback[16];
  std::snprintf(fallback, sizeof fallback, "LOGO%03d.ASC", i);
  return fallback;
}

bool ExportContent(const std::filesystem::path& dir, std::string* error,
                   const ExportOptions& options, ExportSummary* summary) {
  const ContentStore store;
  Writer out(dir, options.pictures);
  ExportSummary done;
  auto fail = [&] {
    if (error) *error = out.error();
    return false;
  };

  for (int i = 0; i < content::kItemCount; ++i) {
    const auto item = static_cast<content::Item>(i);
    if (!out.Bytes(
            std::filesystem::path("items") / (std::string(ContentStore::Name(item)) + ".bin"),
            store.Get(item))) {
      return fail();
    }
  }

  struct Screen {
    const char* stem;
    const char* title;
    ByteView cells;
    ByteView font;
  };
  const Screen screens[] = {
      {"TITLE", "TARN! #4 title screen", store.TitleScreen(), platform::BuiltinFont()},
      {"MENU", "TARN! #4 menu screen", store.MenuScreen(), store.ArtFont()},
      {"END", "TARN! #4 end screen", store.EndScreen(), platform::BuiltinFont()},
  };
  for (const Screen& screen : screens) {
    const std::filesystem::path base = std::filesystem::path("screens") / screen.stem;
    if (!out.Bytes(base.string() + ".BIN",
                   WithSauce(screen.cells, 80, screen.title, "Mgla", "Vorlanks")) ||
        !out.Picture(base.string() + ".png", screen.cells, 80, 25, screen.font)) {
      return fail();
    }
  }

  if (!out.Bytes("fonts/TEXT.F16", store.TextFont()) ||
      !out.Bytes("fonts/ART.F16", store.ArtFont())) {
    return fail();
  }

  for (const Document& document : kDocuments) {
    const content::PageEntry* page = store.FindPage(document.menuItem);
    if (!page) continue;
    ByteView rows = store.PageRows(*page);
    const std::filesystem::path pages = "pages";
    const std::string raw = "PAGE" + std::to_string(document.menuItem);
    const std::string title = std::string("TARN! #4 ") + document.stem;
    if (!out.Text(pages / (std::string(document.stem) + ".txt"),
                  PageToUtf8(rows, document.mazovia)) ||
        !out.Bytes(pages / (raw + ".TXT"), rows) ||
        !out.Bytes(pages / (raw + ".ASC"),
                   WithSauce(PageToAsc(rows, document.mazovia),
                             {.title = title,
                              .author = "Vorlanks",
                              .group = "Vorlanks",
                              .tinfo1 = 80,
                              .tinfo2 = page->rows,
                              .font = document.mazovia ? "IBM VGA 852" : "IBM VGA"})) ||
        !out.Picture(pages / (std::string(document.stem) + ".png"), RowsAsCells(rows), 80,
                     page->rows, store.TextFont())) {
      return fail();
    }
  }

  std::set<std::string> used;
  for (int i = 0; i < store.LogoCount(); ++i) {
    std::string name = LogoFileName(store.SaveNameTable(), i);
    if (!used.insert(name).second) {
      char fallback[16];
      std::snprintf(fallback, sizeof fallback, "LOGO%03d.ASC", i);
      name = fallback;
      used.insert(name);
    }
    const std::filesystem::path logos = "logos";
    ByteView logo = store.Logo(i);
    if (!out.Bytes(logos / name, logo) ||
        !out.Picture(logos / (name.substr(0, name.size() - 4) + ".png"), RowsAsCells(logo), 80, 25,
                     store.ArtFont())) {
      return fail();
    }
  }

  if (!ExportTunes(out, store, options, done)) return fail();
  if (!out.Text("README.txt", kReadme)) return fail();
  done.files = out.files();
  if (summary) *summary = done;
  return true;
}

}  // namespace tarn::host
