# Writes the SHA-256 of PROGRAM (or DIGEST when given) into the header OUTPUT as
# the macro NAME (NORVALE_CORE_SHA256 by default), touching the header only when
# the digest changed.
if(NOT NAME)
  set(NAME NORVALE_CORE_SHA256)
endif()
if(DIGEST)
  set(digest "${DIGEST}")
else()
  file(SHA256 "${PROGRAM}" digest)
endif()
set(content "#pragma once\n#define ${NAME} \"${digest}\"\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
  if(previous STREQUAL content)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${content}")
