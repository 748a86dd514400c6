#pragma once

// YAML read back into the JSON tree it stands for (tests only).

#include <yaml-cpp/yaml.h>

#include <cstdint>
#include <string>

#include "base/json_io.h"

// Quoted and block texts stay texts; plain scalars are read by the core schema.
inline Json yamlToJson(const YAML::Node& node) {
  switch (node.Type()) {
    case YAML::NodeType::Map: {
      Json object = Json::object();
      for (const auto& entry : node) object[entry.first.as<std::string>()] = yamlToJson(entry.second);
      return object;
    }
    case YAML::NodeType::Sequence: {
      Json array = Json::array();
      for (const auto& item : node) array.push_back(yamlToJson(item));
      return array;
    }
    case YAML::NodeType::Scalar: {
      const auto text = node.Scalar();
      if (node.Tag() == "!") return text;
      if (text == "null" || text == "~") return nullptr;
      if (text == "true") return true;
      if (text == "false") return false;
      if (text.find_first_of(".eE") == std::string::npos) return node.as<std::int64_t>();
      return node.as<double>();
    }
    case YAML::NodeType::Null:
      return nullptr;
    default:
      return "<undefined>";
  }
}
