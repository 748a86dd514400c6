/*
 * Hands the text and the nesting limit on to jsonio::parse.
 */
#include "core/json_line_parser.h"

Json parseJsonLine(std::string_view text, std::size_t maxDepth) { return jsonio::parse(text, maxDepth); }
