/*
 * Looks up programs and runs them to their end with their output in a log file. The arguments are
 * joined into one command line, quoted so that the started program splits them back as given. The
 * caller is blocked until that program ends and then gets its exit code.
 */
#include "platform/process.h"

#include <stdexcept>

#include "platform/win32/win32.h"

namespace veridon {
namespace {

// One argument quoted as the C runtime splits a command line: backslashes are
// doubled only in front of a quote.
void AppendQuoted(std::wstring& line, const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // One backslash before a quote becomes three: two stand for the backslash, the third escapes
    // the quote.
    if (c == L'"') line.append(backslashes * 2 + 1, L'\\');
    else line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

}  // namespace

bool ProgramFound(const std::string& name) {
  wchar_t found[MAX_PATH];
  // A path too long for the buffer still counts as found, since the result is then the size
  // needed.
  return SearchPathW(nullptr, NativePath(name).c_str(), L".exe", MAX_PATH, found, nullptr) > 0;
}

int RunProgram(const std::vector<std::string>& args, const NativePath& log) {
  if (args.empty()) throw std::runtime_error("No program to run");
  std::wstring line;
  for (const std::string& a : args) {
    if (!line.empty()) line += L' ';
    AppendQuoted(line, NativePath(a).native());
  }
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE out = CreateFileW(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) throw std::runtime_error("Cannot start " + args[0]);
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = out;
  si.hStdError = out;
  PROCESS_INFORMATION pi = {};
  // The handles pass to the program only with TRUE here, and CreateProcessW may write into the
  // command line, hence data().
  const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                      nullptr, &si, &pi);
  CloseHandle(out);
  if (!started) throw std::runtime_error("Cannot start " + args[0]);
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  const BOOL got = GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return got ? static_cast<int>(code) : -1;
}

}  // namespace veridon
