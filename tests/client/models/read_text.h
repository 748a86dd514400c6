#pragma once

#include <string>

#include "base/json_io.h"

// Reads `json` as a T and gives the record's text form, or "error: <message>".
template <class T>
std::string readText(const char* json) {
  try {
    return T::fromJson(jsonio::parse(json)).toString().toStdString();
  } catch (const JsonReadError& e) {
    return std::string("error: ") + e.what();
  }
}
