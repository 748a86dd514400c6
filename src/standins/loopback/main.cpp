// The stand-in for the loopback exemption tool. The real tool lets sandboxed
// applications reach the loopback interface; this one only reports that it ran.
// With LUMVIK_LOOPBACK_STANDIN_RECORD naming a file, it appends one line to it:
// "started" and its arguments, separated by single blanks.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
  const char* record = std::getenv("LUMVIK_LOOPBACK_STANDIN_RECORD");
  if (record == nullptr || *record == '\0') {
    std::cout << "EnableLoopback stand-in: no loopback exemptions to change\n";
    return 0;
  }
  std::ofstream out(record, std::ios::app);
  if (!out) {
    std::cerr << "EnableLoopback stand-in: cannot write " << record << '\n';
    return 1;
  }
  out << "started";
  for (int i = 1; i < argc; ++i) out << ' ' << argv[i];
  out << '\n';
  return out ? 0 : 1;
}
