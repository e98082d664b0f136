// quorvex_formation: converts a formation between its text form, which people edit, and
// the .frm record the player loads.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "formation/formation_text.h"
#include "team/formation.h"

namespace {

// Exit statuses: 0 for a written output, 1 when a file or its content fails, 2 when the command
// line itself is wrong.
constexpr int kFailed = 1;
constexpr int kBadArguments = 2;

int usage() {
  std::fputs(
      "usage: quorvex_formation to-frm IN.txt OUT.frm   (text to a formation record)\n"
      "       quorvex_formation to-text IN.frm OUT.txt  (a formation record to text)\n",
      stderr);
  return kBadArguments;
}

int fail(const std::string &path, const std::string &message) {
  std::fprintf(stderr, "%s: %s\n", path.c_str(), message.c_str());
  return kFailed;
}

bool read_file(const std::string &path, std::string &content, std::string &error) {
  std::FILE *const file = std::fopen(path.c_str(), "rb");
  if (!file) {
    error = std::strerror(errno);
    return false;
  }
  content.clear();
  char chunk[4096];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) content.append(chunk, got);
  // fread returns 0 both at the end of the file and on an error, so ferror has to tell them apart,
  // and before fclose ends the stream. After a failure content may hold a partial read.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) error = "read error";
  return !failed;
}

bool write_file(const std::string &path, std::string_view content) {
  std::FILE *const file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
  // The close comes first in the expression so that it runs even after a short write. Its result
  // counts too, since buffered bytes may reach the disk only then.
  return (std::fclose(file) == 0) && written;
}

int to_frm(const std::string &in, const std::string &out) {
  std::string text, error;
  if (!read_file(in, text, error)) return fail(in, "cannot read: " + error);
  Formation formation(kFormationGrid, kFormationGrid);
  FormationTextError fault;
  // The output is opened only after the whole text has parsed, so a faulty text leaves an existing
  // record as it was.
  if (!ReadFormationText(text, formation, fault))
    return fail(in + ":" + std::to_string(fault.line), fault.message);
  if (formation.Save(out.c_str()) != 0) return fail(out, "cannot write");
  return 0;
}

int to_text(const std::string &in, const std::string &out) {
  std::string bytes, error;
  if (!read_file(in, bytes, error)) return fail(in, "cannot read: " + error);
  // Checked before the memcpy below, which copies a full record and would read past the end of a
  // shorter file.
  if (bytes.size() < static_cast<std::size_t>(kFormationFileSize)) {
    return fail(in, std::to_string(bytes.size()) + " bytes, a formation record has " +
                        std::to_string(kFormationFileSize));
  }
  unsigned char record[kFormationFileSize];
  std::memcpy(record, bytes.data(), sizeof record);
  Formation formation(kFormationGrid, kFormationGrid);
  if (!formation.FromBytes(record))
    return fail(in, "not a formation the player loads: its grid needs 2 to 5 increasing values");
  std::string text;
  if (!WriteFormationText(formation, text, error)) return fail(in, error);
  // The player reads the record and ignores what follows it; so does the text.
  if (bytes.size() > sizeof record) {
    std::fprintf(stderr, "%s: the %zu bytes after the record are left out\n", in.c_str(),
                 bytes.size() - sizeof record);
  }
  if (!write_file(out, text)) return fail(out, "cannot write");
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) return usage();
  const std::string_view command = argv[1];
  if (command == "to-frm") return to_frm(argv[2], argv[3]);
  if (command == "to-text") return to_text(argv[2], argv[3]);
  return usage();
}
