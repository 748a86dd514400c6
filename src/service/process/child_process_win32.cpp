#include <windows.h>

#include <vector>

#include "common/wide.h"
#include "process/child_process.h"
#include "process/windows_command_line.h"

namespace lumvik {

namespace {

constexpr UINT kTerminatedExitCode = 1;

void closeQuietly(HANDLE handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
}

// An inheritable duplicate of one of the service's standard handles, or null when it has none.
HANDLE inheritableCopy(DWORD which) {
  HANDLE source = ::GetStdHandle(which);
  if (source == nullptr || source == INVALID_HANDLE_VALUE) return nullptr;
  HANDLE copy = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), source, ::GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

// The path of the file that `handle` holds open, with every link and junction resolved, so that
// the program started is the file that was checked; 0 or the system's error code.
DWORD openedPath(HANDLE handle, std::wstring& path) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetFinalPathNameByHandleW(handle, buffer.data(),
                                                     static_cast<DWORD>(buffer.size()),
                                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return ::GetLastError();
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    buffer.resize(length);  // the size needed, with its terminating null
  }
  // "\\?\C:\dir\x.exe" and "\\?\UNC\host\share\x.exe" in their usual form, where it is short
  // enough for CreateProcessW.
  constexpr std::wstring_view kLocal = L"\\\\?\\";
  constexpr std::wstring_view kNetwork = L"\\\\?\\UNC\\";
  path = buffer;
  if (buffer.starts_with(kNetwork)) {
    path = L"\\\\" + buffer.substr(kNetwork.size());
  } else if (buffer.starts_with(kLocal)) {
    path = buffer.substr(kLocal.size());
  }
  if (path.size() >= MAX_PATH) path = buffer;
  return 0;
}

}  // namespace

PipeReadEnd::PipeReadEnd(PipeReadEnd&& other) noexcept : handle_(other.handle_) {
  other.handle_ = nullptr;
}

PipeReadEnd& PipeReadEnd::operator=(PipeReadEnd&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

PipeReadEnd::~PipeReadEnd() { close(); }

void PipeReadEnd::close() {
  closeQuietly(handle_);
  handle_ = nullptr;
}

long PipeReadEnd::read(char* buffer, size_t size) {
  DWORD n = 0;
  if (::ReadFile(handle_, buffer, static_cast<DWORD>(size), &n, nullptr)) return static_cast<long>(n);
  // The writer being gone is the end of the stream.
  return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : process_(other.process_), thread_(other.thread_) {
  other.process_ = nullptr;
  other.thread_ = nullptr;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    release();
    process_ = other.process_;
    thread_ = other.thread_;
    other.process_ = nullptr;
    other.thread_ = nullptr;
  }
  return *this;
}

ChildProcess::~ChildProcess() { release(); }

void ChildProcess::release() {
  closeQuietly(process_);
  closeQuietly(thread_);
  process_ = nullptr;
  thread_ = nullptr;
}

long ChildProcess::processId() const {
  return process_ != nullptr ? static_cast<long>(::GetProcessId(process_)) : -1;
}

void ChildProcess::terminateAndWait() {
  if (process_ == nullptr) return;
  ::TerminateProcess(process_, kTerminatedExitCode);
  ::WaitForSingleObject(process_, INFINITE);
  DWORD exitCode = 0;
  ::GetExitCodeProcess(process_, &exitCode);
  release();
}

std::variant<SpawnedProgram, int> spawnProgram(const ProgramFile& file, const std::string& arg) {
  std::wstring application;
  if (const DWORD failure = openedPath(file.handle(), application); failure != 0) {
    return static_cast<int>(failure);
  }
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!::CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) return static_cast<int>(::GetLastError());
  ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

  HANDLE input = inheritableCopy(STD_INPUT_HANDLE);
  HANDLE output = inheritableCopy(STD_OUTPUT_HANDLE);

  // Only these handles reach the program, whatever else the service holds inheritable.
  std::vector<HANDLE> inherited{writeEnd};
  if (input != nullptr) inherited.push_back(input);
  if (output != nullptr) inherited.push_back(output);

  SIZE_T listSize = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
  std::vector<char> listStorage(listSize);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listStorage.data());

  int failure = 0;
  PROCESS_INFORMATION info{};
  if (!::InitializeProcThreadAttributeList(list, 1, 0, &listSize)) {
    failure = static_cast<int>(::GetLastError());
  } else {
    if (!::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                     inherited.size() * sizeof(HANDLE), nullptr, nullptr)) {
      failure = static_cast<int>(::GetLastError());
    } else {
      STARTUPINFOEXW startup{};
      startup.StartupInfo.cb = sizeof startup;
      startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
      startup.StartupInfo.hStdInput = input;
      startup.StartupInfo.hStdOutput = output;
      startup.StartupInfo.hStdError = writeEnd;
      startup.lpAttributeList = list;

      // The application name is the checked file's own path, so no search path, no shell and
      // no link changed since the check are involved.
      std::wstring commandLine =
          widen(quoteWindowsArgument(file.path()) + " " + quoteWindowsArgument(arg));
      if (!::CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                            EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr, &startup.StartupInfo,
                            &info)) {
        failure = static_cast<int>(::GetLastError());
      }
    }
    ::DeleteProcThreadAttributeList(list);
  }

  closeQuietly(writeEnd);
  closeQuietly(input);
  closeQuietly(output);
  if (failure != 0) {
    closeQuietly(readEnd);
    return failure;
  }
  return SpawnedProgram{ChildProcess(info.hProcess, info.hThread), PipeReadEnd(readEnd)};
}

}  // namespace lumvik
