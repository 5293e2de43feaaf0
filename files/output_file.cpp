#include "files/output_file.h"

namespace {

using file_system::kNoFile;

// How many names a run tries for a named temporary file before it gives up.
constexpr int kTemporaryNameAttempts = 100;

// Named after the process, so that two runs never try the same names.
std::string TemporaryName(const file_system::OutputCalls& calls,
                          int attempt) {
  return ".tmp-" + std::to_string(calls.ProcessId()) + "-" +
         std::to_string(attempt);
}

// A named temporary file, created under the first free name; kNoFile when
// none can be had.
int CreateTemporary(const file_system::OutputCalls& calls,
                    const file_system::Place& place, std::string* name) {
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    *name = TemporaryName(calls, attempt);
    bool taken = false;
    const int file = calls.CreateNamed(place, *name, &taken);
    if (file != kNoFile || !taken) return file;
  }
  return kNoFile;
}

}  // namespace

std::optional<OutputFile> OutputFile::Create(
    const char* path, const file_system::OutputCalls& calls) {
  std::optional<file_system::Place> place = calls.FindPlace(path);
  if (!place) return std::nullopt;
  OutputFile output(calls, std::move(*place));
  const file_system::Place& at = output.place_;
  // An existing file that may not be written (read-only to this user) is not
  // replaced, just as opening it for writing would fail.
  if (!calls.MayWrite(at) || at.found == file_system::Found::kOther) {
    output.Finish();
    return std::nullopt;
  }
  if (at.found == file_system::Found::kStream) {
    output.route_ = Route::kInPlace;
    output.file_ = calls.OpenInPlace(at);
  } else {
    output.file_ = calls.OpenUnnamed(at);
    if (output.file_ == kNoFile) {
      // The temporary file is named from its creation on; an ending signal
      // removes it until it has replaced the output.
      output.route_ = Route::kNamed;
      file_system::HoldEndingSignals();
      output.file_ = CreateTemporary(calls, at, &output.temporary_name_);
      if (output.file_ != kNoFile) {
        file_system::RemoveOnEndingSignal(at, output.temporary_name_);
      }
      file_system::ReleaseEndingSignals();
    }
  }
  if (output.file_ == kNoFile) {
    output.Finish();
    return std::nullopt;
  }
  return output;
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : calls_(other.calls_),
      place_(std::move(other.place_)),
      route_(other.route_),
      file_(other.file_),
      temporary_name_(std::move(other.temporary_name_)),
      failed_(other.failed_.load()),
      done_(other.done_) {
  other.done_ = true;
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    Discard();
    calls_ = other.calls_;
    place_ = std::move(other.place_);
    route_ = other.route_;
    file_ = other.file_;
    temporary_name_ = std::move(other.temporary_name_);
    failed_ = other.failed_.load();
    done_ = other.done_;
    other.done_ = true;
  }
  return *this;
}

bool OutputFile::Write(const std::uint8_t* bytes, std::size_t size) {
  if (!failed_) failed_ = done_ || !calls_->WriteAll(file_, bytes, size);
  return !failed_;
}

bool OutputFile::WriteAt(std::uint64_t offset, const std::uint8_t* bytes,
                         std::size_t size) {
  if (failed_) return false;
  if (done_ || !TakesWritesAtOffsets() ||
      !calls_->WriteAllAt(file_, offset, bytes, size)) {
    failed_ = true;
  }
  return !failed_;
}

bool OutputFile::Commit() {
  if (done_) return false;
  if (failed_) {
    Discard();
    return false;
  }
  bool committed = false;
  switch (route_) {
    case Route::kUnnamed:
      committed = CommitUnnamed();
      break;
    case Route::kNamed:
      committed = CommitNamed();
      break;
    case Route::kInPlace:
      // A device or pipe has taken each byte as it was written.
      committed = calls_->Close(file_);
      break;
  }
  // Only a synced directory keeps the new name through a power loss.
  committed = committed &&
              (route_ == Route::kInPlace || calls_->SyncDirectory(place_));
  Finish();
  return committed;
}

// The file has no name until it is complete; then it takes the output's
// name directly when nothing is there, or replaces what is. It is closed
// only once it has a name, the output's or a temporary one that it then
// loses again when the close fails, so that a failed close leaves every
// file as it was.
bool OutputFile::CommitUnnamed() {
  if (!calls_->TakeIdentityOfReplaced(place_, file_) || !calls_->Sync(file_)) {
    calls_->Close(file_);
    return false;
  }
  // A file found at the output's place is replaced without a first try
  // at the name it holds.
  bool output_exists = place_.found == file_system::Found::kRegularFile;
  if (!output_exists &&
      calls_->NameUnnamed(file_, place_, place_.name, &output_exists)) {
    if (calls_->Close(file_)) return true;
    calls_->RemoveNamed(place_, place_.name);
    return false;
  }
  if (output_exists) return NameAndReplace();
  calls_->Close(file_);
  return false;
}

// The unnamed file cannot replace the output by itself (a link never
// replaces), so it is given a name of its own and that name is renamed over
// the output. The ending signals wait meanwhile: only a SIGKILL between the
// two steps can leave the named file behind.
bool OutputFile::NameAndReplace() {
  bool named = false;
  bool replaced = false;
  file_system::HoldEndingSignals();
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    const std::string name = TemporaryName(*calls_, attempt);
    bool taken = false;
    if (calls_->NameUnnamed(file_, place_, name, &taken)) {
      named = true;
      replaced = calls_->Close(file_) && calls_->ReplaceWith(place_, name);
      if (!replaced) calls_->RemoveNamed(place_, name);
      break;
    }
    if (!taken) break;
  }
  if (!named) calls_->Close(file_);
  file_system::ReleaseEndingSignals();
  return replaced;
}

bool OutputFile::CommitNamed() {
  const bool complete = calls_->TakeIdentityOfReplaced(place_, file_) &&
                        calls_->Sync(file_);
  const bool closed = calls_->Close(file_);
  file_system::HoldEndingSignals();
  const bool replaced =
      complete && closed && calls_->ReplaceWith(place_, temporary_name_);
  if (!replaced) calls_->RemoveNamed(place_, temporary_name_);
  file_system::KeepOnEndingSignal();
  file_system::ReleaseEndingSignals();
  return replaced;
}

void OutputFile::Discard() {
  if (done_) return;
  calls_->Close(file_);
  if (route_ == Route::kNamed) {
    file_system::HoldEndingSignals();
    calls_->RemoveNamed(place_, temporary_name_);
    file_system::KeepOnEndingSignal();
    file_system::ReleaseEndingSignals();
  }
  Finish();
}

void OutputFile::Finish() {
  calls_->ClosePlace(place_);
  done_ = true;
}

bool WriteFileIntoPlace(const char* path, const std::uint8_t* bytes,
                        std::size_t size,
                        const file_system::OutputCalls& calls) {
  std::optional<OutputFile> output = OutputFile::Create(path, calls);
  return output && output->Write(bytes, size) && output->Commit();
}
