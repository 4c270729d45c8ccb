/*
 * Converts art files to a binary text file and, where there are rows to show, a PNG. ExportArt
 * resolves both paths, collects the whole list of source files, then reads, converts and writes
 * them one by one. A source file that cannot be read or parsed is noted in the summary and
 * skipped, while a failure on the output side ends the export at once. What was written before
 * such a failure stays in place, and the summary still counts it.
 */
#include "host/common/art_export.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "formats/readers.h"
#include "formats/render.h"
#include "host/common/atomic_file.h"
#include "host/common/png.h"
#include "platform/bios/art_fonts.h"

namespace tarn::host {
namespace {

namespace fs = std::filesystem;

std::string_view AsText(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool ReadFile(const fs::path& path, std::vector<std::uint8_t>& bytes, std::string& why) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) {
    why = ec.message();
    return false;
  }
  if (size > formats::kMaxFileBytes) {
    why = "larger than 16 MiB";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  bytes.assign(std::istreambuf_iterator<char>(in), {});
  // A file that could not be opened has the fail bit set without the end-of-file bit, and is
  // caught here.
  if (!in.good() && !in.eof()) {
    why = "cannot be read";
    return false;
  }
  return true;
}

// Whether `path` lies in `dir` (or is it).
bool Inside(const fs::path& path, const fs::path& dir) {
  // The comparison is on the text of the paths alone, so both must already be resolved: /a/out/x
  // against /a/out gives "x", while /a/b gives "../b".
  const fs::path rel = path.lexically_relative(dir);
  return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

bool ExportArt(const fs::path& out_dir, const fs::path& source, ArtExportSummary& summary,
               std::string& error) {
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(source, ec);
  if (ec || !fs::exists(root)) {
    error = source.string() + ": no such file or folder";
    return false;
  }
  // The weak form accepts an output folder that does not exist yet.
  const fs::path out = fs::weakly_canonical(out_dir, ec);
  if (ec) {
    error = out_dir.string() + ": " + ec.message();
    return false;
  }

  // Every file is found before anything is written, so that an OUTDIR inside PATH never reads
  // its own output.
  std::vector<fs::path> files;
  if (fs::is_directory(root)) {
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
    // An error in increment also ends the loop, so `ec` has to be checked after it to tell a
    // broken walk from a finished one.
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory() && Inside(it->path(), out)) {
        it.disable_recursion_pending();
      } else if (it->is_regular_file() && formats::IsArtName(it->path().filename().string())) {
        files.push_back(it->path());
      }
    }
    if (ec) {
      error = root.string() + ": " + ec.message();
      return false;
    }
    // Directory order is unspecified; sorting makes the order of work and of the error list
    // repeatable.
    std::sort(files.begin(), files.end());
  } else {
    // A file named directly is not put through IsArtName; ReadArt decides whether it can be read.
    files.push_back(root);
  }

  for (const fs::path& file : files) {
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (!ReadFile(file, bytes, why)) {
      summary.errors.push_back(file.string() + ": " + why);
      continue;
    }
    const formats::ReadResult read = formats::ReadArt(file.filename().string(), bytes);
    if (!read) {
      summary.errors.push_back(file.string() + ": " + read.error);
      continue;
    }
    const formats::Picture& picture = *read.picture;
    const fs::path rel = fs::is_directory(root) ? file.lexically_relative(root) : file.filename();
    const fs::path base = out / rel;
    fs::create_directories(base.parent_path(), ec);
    if (ec) {
      error = base.parent_path().string() + ": " + ec.message();
      return false;
    }
    // The suffix is added to the full name, so files that differ just in extension keep separate
    // outputs: one.ans gives one.ans.bin.
    const fs::path bin = base.string() + ".bin";
    if (!WriteFileAtomically(bin, AsText(formats::BinaryText(picture)))) {
      error = bin.string() + ": cannot write";
      return false;
    }
    ++summary.files;
    // A picture with no rows (an empty file) has no PNG to show.
    if (picture.height > 0) {
      // The fonts the pack viewer shows opened art in, so the export looks as the viewer does.
      const formats::Image image = formats::Render(
          picture, {platform::ArtFont8x16(), platform::ArtFont8x14(), platform::ArtFont8x8()});
      std::vector<std::uint8_t> png;
      const fs::path png_path = base.string() + ".png";
      if (!EncodePng(image.pixels, image.width, image.height, png, &why) ||
          !WriteFileAtomically(png_path, AsText(png))) {
        // `why` is still empty after a successful read, so text in it here comes from EncodePng.
        error = png_path.string() + ": " + (why.empty() ? "cannot write" : why);
        return false;
      }
      ++summary.files;
    }
    ++summary.pieces;
  }
  return true;
}

}  // namespace tarn::host
