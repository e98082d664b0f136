#include "fuzz_input.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "config/hetro_player.h"
#include "config/player_type_params.h"
#include "foundation/diagnostics.h"
#include "support/parameter_snapshot.h"

namespace {

// Thrown by the fatal handler through the player's frames back to RunFuzzInput.
struct FatalInput {};

[[noreturn]] void refuse_input(const char *) { throw FatalInput{}; }

// Under TMPDIR when it is set: run_fuzzers.sh names a directory it removes however the run
// ends, as a crash skips this destructor.
struct TemporaryPath {
  TemporaryPath() {
    const char *const directory = std::getenv("TMPDIR");
    path = std::string(directory && *directory ? directory : "/tmp") + "/quorvex-fuzz-" +
           std::to_string(getpid());
  }
  ~TemporaryPath() { std::remove(path.c_str()); }
  std::string path;
};

}  // namespace

void RunFuzzInput(const std::function<void()> &input) {
  // Taken before the first input, so that it holds the parameters' defaults.
  static const ParameterSnapshot defaults;
  const FatalHandler previous = set_fatal_handler(refuse_input);
  try {
    input();
  } catch (const FatalInput &) {
  }
  set_fatal_handler(previous);
  defaults.Restore();
  CreateHetroPlayers(PP_player_types);
  ParseFirstTime = 1;
}

std::string_view AsText(const std::uint8_t *data, std::size_t size) {
  return std::string_view(reinterpret_cast<const char *>(data), size);
}

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

const char *TemporaryFile(std::string_view bytes) {
  static const TemporaryPath file;
  std::FILE *const out = std::fopen(file.path.c_str(), "wb");
  if (!out) Fault("cannot write the temporary file", file.path);
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
  return file.path.c_str();
}

const char *FormationDirectory() { return QUORVEX_BUILD_DATA; }

void Fault(const char *what, std::string_view text) {
  std::fprintf(stderr, "FAULT: %s: %.*s\n", what, static_cast<int>(text.size()), text.data());
  std::abort();
}
