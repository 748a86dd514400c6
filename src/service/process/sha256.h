#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace lumvik {

// Incremental SHA-256 (OpenSSL on POSIX, CNG on Windows).
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(const void* data, size_t size);
  // The digest as 64 lower-case hexadecimal characters; the hasher is spent afterwards.
  [[nodiscard]] std::string finishHex();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

[[nodiscard]] std::string toLowerHex(const unsigned char* bytes, size_t size);

}  // namespace lumvik
