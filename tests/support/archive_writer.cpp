/*
 * Builds an archive in memory with libarchive's writer. MakeArchive registers Append as the write
 * callback, so the output collects in a local string, and writes each entry as a header followed
 * by its data.
 */
#include "support/archive_writer.h"

#include <archive.h>
#include <archive_entry.h>

namespace tarn::testing {
namespace {

la_ssize_t Append(archive*, void* out, const void* data, std::size_t size) {
  static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
  // Returning the full size tells libarchive that nothing is left to write again.
  return static_cast<la_ssize_t>(size);
}

}  // namespace

std::string MakeArchive(const std::vector<std::pair<std::string, std::string>>& entries,
                        const char* format) {
  std::string bytes;
  archive* a = archive_write_new();
  archive_write_set_format_by_name(a, format);
  archive_write_set_bytes_in_last_block(a, 1);  // no padding after the last entry
  archive_write_open(a, &bytes, nullptr, Append, nullptr);
  for (const auto& [name, data] : entries) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name.c_str());
    // The name must not be empty, since back() needs a last character.
    const bool folder = name.back() == '/';
    archive_entry_set_filetype(e, folder ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_size(e, folder ? 0 : static_cast<la_int64_t>(data.size()));
    archive_entry_set_mtime(e, 820'454'400, 0);
    archive_write_header(a, e);
    if (!folder) archive_write_data(a, data.data(), data.size());
    archive_entry_free(e);
  }
  // Closing writes the archive's end, so the string is complete only after this call.
  archive_write_close(a);
  archive_write_free(a);
  return bytes;
}

}  // namespace tarn::testing
