/*
 * Cuts a byte stream into lines, wherever its blocks happen to break: feed looks for line ends,
 * append stores the bytes of the open line, and finishLine turns them into at most one item. The
 * open line, its byte count and two flags last between calls, so blocks must be fed in stream
 * order. A line held in one small piece is checked and trimmed at once; a longer one leaves as raw
 * pieces, on which completeLine does the same work without a decoder's state.
 */
#include "core/line_decoder.h"

#include <algorithm>
#include <cstdint>

namespace {

bool isSpace(std::uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// Length of the UTF-8 sequence starting at `text[pos]` and its code point;
// the input is known to be valid.
std::size_t decodeAt(std::string_view text, std::size_t pos, std::uint32_t& cp) {
  const auto b0 = static_cast<unsigned char>(text[pos]);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  const std::size_t len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : 2;
  // The mask keeps the lead byte's payload bits, 0x0F for three bytes. E3 80 80 gives 0x3, then
  // 0xC0, then 0x3000, which isSpace accepts.
  cp = b0 & (0x7F >> len);
  for (std::size_t i = 1; i < len; ++i) cp = (cp << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
  return len;
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    // ASCII runs are the common case.
    if (*p < 0x80) {
      ++p;
      continue;
    }
    const unsigned char b0 = *p;
    std::size_t len = 0;
    // The smallest code point that needs this length: E0 80 80 decodes to 0, below 0x800, and is
    // refused as overlong.
    std::uint32_t min = 0;
    std::uint32_t cp = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      len = 2;
      min = 0x80;
      cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      len = 3;
      min = 0x800;
      cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      len = 4;
      min = 0x10000;
      cp = b0 & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the input is invalid; testing first keeps the loop from
    // reading past the end.
    if (static_cast<std::size_t>(end - p) < len) return false;
    for (std::size_t i = 1; i < len; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    // No overlong forms, no surrogates, nothing above U+10FFFF.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    p += len;
  }
  return true;
}

std::string_view trimUnicodeSpace(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::uint32_t cp = 0;
    const auto len = decodeAt(text, begin, cp);
    if (!isSpace(cp)) break;
    begin += len;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last code point.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::uint32_t cp = 0;
    decodeAt(text, start, cp);
    if (!isSpace(cp)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

const char* lineErrorText(LineDecoder::Error error) {
  switch (error) {
    case LineDecoder::Error::invalidUtf8: return "the line is not valid UTF-8";
    case LineDecoder::Error::tooLong: return "the line is longer than the limit and was dropped";
  }
  return "";
}

std::vector<LineDecoder::Item> LineDecoder::feed(std::string_view bytes) {
  std::vector<Item> out;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const char c = bytes[pos];
    // The flag outlives the call, so a "\r" ending one block and a "\n" opening the next still
    // count as one line break.
    if (c == '\n' && afterCarriage_) {
      // The "\n" of a "\r\n" whose "\r" already ended the line.
      afterCarriage_ = false;
      ++pos;
      continue;
    }
    afterCarriage_ = false;
    const auto rest = bytes.substr(pos);
    const auto stop = std::find_if(rest.begin(), rest.end(), [](char b) { return b == '\n' || b == '\r'; });
    const auto runLength = static_cast<std::size_t>(stop - rest.begin());
    append(rest.substr(0, runLength), out);
    pos += runLength;
    // No line break was found: the line stays open for the next feed or finish.
    if (pos == bytes.size()) break;
    afterCarriage_ = bytes[pos] == '\r';
    ++pos;
    finishLine(out);
  }
  return out;
}

void LineDecoder::append(std::string_view bytes, std::vector<Item>& out) {
  if (skipping_ || bytes.empty()) return;
  // The cap counts bytes before trimming and without the line break; a line of exactly
  // maxLineBytes_ still passes.
  if (lineBytes_ + bytes.size() > maxLineBytes_) {
    // Give the memory back at once; the rest of this line is ignored.
    std::vector<std::string>().swap(pieces_);
    std::string().swap(partial_);
    lineBytes_ = 0;
    // While this is set, append ignores bytes and finishLine only clears it, so an overlong line
    // is reported once.
    skipping_ = true;
    out.push_back({{}, true, Error::tooLong, {}});
    return;
  }
  // With 256 KiB pieces, 200 KiB held and 100 KiB arriving, the 200 KiB are set aside. An empty
  // partial_ takes a block of any size, so a piece can exceed pieceBytes_.
  if (!partial_.empty() && partial_.size() + bytes.size() > pieceBytes_) {
    // Set the full piece aside rather than moving it into a larger buffer.
    pieces_.push_back(std::move(partial_));
    partial_ = std::string();
    partial_.reserve(std::max(pieceBytes_, bytes.size()));
  }
  partial_.append(bytes);
  lineBytes_ += bytes.size();
}

namespace {

// Checks and trims a whole line in place; false when it is not valid UTF-8.
bool checkAndTrim(std::string& line) {
  if (!isValidUtf8(line)) return false;
  const auto trimmed = trimUnicodeSpace(line);
  const auto begin = static_cast<std::size_t>(trimmed.data() - line.data());
  // The tail goes first, so the erase moves only bytes that are kept; begin was computed before
  // the view became stale.
  line.resize(begin + trimmed.size());
  line.erase(0, begin);
  return true;
}

}  // namespace

LineDecoder::Item LineDecoder::completeLine(std::vector<std::string> pieces) {
  std::string line;
  if (pieces.size() == 1) {
    line = std::move(pieces.front());
  } else {
    std::size_t size = 0;
    for (const auto& piece : pieces) size += piece.size();
    line.reserve(size);
    for (auto& piece : pieces) {
      line.append(piece);
      // Frees each piece once copied, instead of holding all of them until the join ends.
      std::string().swap(piece);
    }
  }
  if (!checkAndTrim(line)) return {{}, true, Error::invalidUtf8, {}};
  // The error value means nothing while dropped is false.
  return {std::move(line), false, Error::invalidUtf8, {}};
}

void LineDecoder::finishLine(std::vector<Item>& out) {
  if (skipping_) {
    skipping_ = false;
    return;
  }
  // Nothing is checked here, so even a long blank line yields an item; completeLine finds out
  // later.
  if (!pieces_.empty() || partial_.size() > pieceBytes_) {
    pieces_.push_back(std::move(partial_));
    Item item;
    item.pieces = std::move(pieces_);
    out.push_back(std::move(item));
  } else if (!isValidUtf8(partial_)) {
    out.push_back({{}, true, Error::invalidUtf8, {}});
  } else {
    const auto trimmed = trimUnicodeSpace(partial_);
    if (!trimmed.empty()) {
      if (trimmed.size() == partial_.size())
        out.push_back({std::move(partial_), false, Error::invalidUtf8, {}});
      else
        out.push_back({std::string(trimmed), false, Error::invalidUtf8, {}});
    }
  }
  pieces_.clear();
  // Also brings a moved-from string back to a known empty state.
  partial_.clear();
  lineBytes_ = 0;
}

std::vector<LineDecoder::Item> LineDecoder::finish() {
  std::vector<Item> out;
  // With no open line this adds nothing, since empty text is valid and trims to nothing.
  finishLine(out);
  reset();
  return out;
}

void LineDecoder::reset() {
  // Swapping with an empty container releases the memory, which clear() need not do.
  std::vector<std::string>().swap(pieces_);
  std::string().swap(partial_);
  lineBytes_ = 0;
  skipping_ = false;
  afterCarriage_ = false;
}
