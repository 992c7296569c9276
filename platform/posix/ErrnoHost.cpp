// The part of the host layer that the POSIX host and the browser host share, both over a C
// library of the POSIX kind: a failure's reason kept in errno, LF console line ends and the
// local time from localtime_r.
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/HostFile.h"
#include "platform/HostSystem.h"

std::string LastFailureReason() {
  return errno != 0 ? std::strerror(errno) : "input/output error";
}

void NoteFileExists() { errno = EEXIST; }

long LastFailureCode() { return errno; }

void RestoreFailureCode(long code) { errno = static_cast<int>(code); }

std::string_view ConsoleLineEnd() { return "\n"; }

void PrepareStandardStreams() {}

DateTime LocalDateTime(time_t seconds) {
  std::tm local{};
  localtime_r(&seconds, &local);
  return DateTimeOf(local);
}
