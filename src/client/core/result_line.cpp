/*
 * Parses a line with the default nesting limit, then converts it.
 */
#include "core/result_line.h"

#include "core/json_line_parser.h"

ActionResult decodeResultLine(std::string_view line) { return ActionResult::fromJson(parseJsonLine(line)); }
