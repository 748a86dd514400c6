/*
 * Starts one permitted program at a time and remembers it until it is replaced or stopped. A start
 * request passes through the port check and the digest check before the lock is taken; ending the
 * old program, spawning and recording the new one then happen under that lock. A detached thread
 * carries the program's error output into the shared log.
 */
#include "process/child_slot.h"

#include <system_error>
#include <thread>

#include "common/os_error.h"
#include "process/program_file.h"
#include "process/stderr_pump.h"

namespace lumvik {

namespace {
constexpr size_t kDigestLength = 64;
constexpr unsigned long kMaxPort = 65535;
constexpr size_t kMaxPortDigits = 5;
}  // namespace

// The length limit and digit check keep std::stoul from throwing. "65536" passes both and fails
// only the final comparison; "080" fails on its leading zero.
bool isPortArgument(const std::string& arg) {
  if (arg.empty() || arg.size() > kMaxPortDigits || arg.front() == '0') return false;
  for (const char c : arg) {
    if (c < '0' || c > '9') return false;
  }
  return std::stoul(arg) <= kMaxPort;
}

ChildSlot::ChildSlot(std::string allowedSha256, std::shared_ptr<LogRing> log)
    : allowedSha256_(std::move(allowedSha256)), log_(std::move(log)) {}

ChildSlot::~ChildSlot() { stopProcess(); }

// When the file could not be opened or read, `computed` is empty and the text shows no hash.
std::string ChildSlot::refusal(const std::string& computed) const {
  return "The SHA256 hash of the program requesting execution is: " + computed +
         ". The helper program only allows execution of applications with the SHA256 hash: " +
         allowedSha256_ + ".";
}

std::string ChildSlot::handleStart(StartParams params) {
  if (!isPortArgument(params.arg)) return std::string(kBadArgumentText);

  // The file stays open from the check until it has been started.
  const auto file = ProgramFile::open(params.path);
  const std::string computed = file ? file->sha256() : std::string();
  // The length test refuses the empty digest of a failed open or read, so `*file` below is valid.
  // The comparison is case-sensitive and the computed digest is lower-case.
  if (computed.size() != kDigestLength || computed != allowedSha256_) return refusal(computed);

  const std::lock_guard lock(mutex_);
  // The old program ends before the spawn, so a failed spawn leaves the slot empty.
  if (record_) {
    record_->terminateAndWait();
    record_.reset();
  }

  auto spawned = spawnProgram(*file, params.arg);
  if (const int* failure = std::get_if<int>(&spawned)) {
    std::string text = osErrorText(*failure);
    log_->logMessage(text);
    return text;
  }
  auto& program = std::get<SpawnedProgram>(spawned);
  // Recorded before the thread is created, so a later stop still finds the program if that fails.
  record_.emplace(std::move(program.child));
  try {
    std::thread(pumpStderr, std::move(program.errorOutput), log_).detach();
  } catch (const std::system_error& error) {
    // The program runs and stays recorded; only its error output goes unread.
    log_->logMessage(std::string("The error output of the started program cannot be read: ") +
                     error.what());
  }
  return {};
}

std::string ChildSlot::stopProcess() {
  const std::lock_guard lock(mutex_);
  if (record_) {
    record_->terminateAndWait();
    record_.reset();
  }
  return {};
}

std::optional<long> ChildSlot::recordedProcessId() const {
  const std::lock_guard lock(mutex_);
  if (!record_) return std::nullopt;
  return record_->processId();
}

}  // namespace lumvik
