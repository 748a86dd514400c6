# Writes the SHA-256 of PROGRAM into the header OUTPUT as LUMVIK_ALLOWED_SHA256, touching the
# header only when the digest changed.
file(SHA256 "${PROGRAM}" digest)
set(content "#pragma once\n#define LUMVIK_ALLOWED_SHA256 \"${digest}\"\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
  if(previous STREQUAL content)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${content}")
