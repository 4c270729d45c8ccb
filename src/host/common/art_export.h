// tarn --export OUTDIR PATH: each art file of PATH (a file, or a folder and all below it) as
// NAME.png, the whole piece as the viewer draws it, and NAME.bin, its cells as binary text with a
// SAUCE record, keeping the folder's layout under OUTDIR.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tarn::host {

struct ArtExportSummary {
  int pieces = 0;                   // art files written out
  int files = 0;                    // files written
  std::vector<std::string> errors;  // "PATH: why" for each art file that could not be read
};

// False with `error` when OUTDIR or a file in it cannot be written (nothing of that file is left
// behind); files that cannot be read are named in `summary` and the others still written.
bool ExportArt(const std::filesystem::path& out_dir, const std::filesystem::path& source,
               ArtExportSummary& summary, std::string& error);

}  // namespace tarn::host
