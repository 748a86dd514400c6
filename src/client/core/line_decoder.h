#pragma once

// Framing of the kernel's byte stream: one JSON object per line. Lines end at
// "\n", "\r\n" or "\r"; each complete line must be valid UTF-8 and is trimmed
// of leading and trailing white space. A line longer than the cap is dropped
// without being kept in memory, and the stream goes on at the next line break.
//
// A long line (a whole configuration can be tens of megabytes) can be held in
// pieces as it arrives: it is then handed on unjoined and unchecked, so that
// joining and checking it, which touches every byte once more, can be done
// away from the thread that reads the stream (`completeLine`).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class LineDecoder {
 public:
  static constexpr std::size_t kDefaultMaxLineBytes = std::size_t{64} << 20;

  enum class Error { invalidUtf8, tooLong };

  // One outcome of `feed`: a trimmed, non-blank line, or a dropped one; or a
  // long line still in `pieces`, for `completeLine`.
  struct Item {
    std::string text;
    bool dropped = false;
    Error error = Error::invalidUtf8;
    std::vector<std::string> pieces;
  };

  // A line longer than `pieceBytes` is kept in pieces and handed on in them
  // (a line that came in one read, as one piece); by default none is.
  explicit LineDecoder(std::size_t maxLineBytes = kDefaultMaxLineBytes,
                       std::size_t pieceBytes = static_cast<std::size_t>(-1))
      : maxLineBytes_(maxLineBytes), pieceBytes_(pieceBytes) {}

  // Joins a line handed on in pieces and checks and trims it as `feed` does a
  // whole one: a line, a dropped one, or (a blank line) an item with no text.
  // Safe to call on any thread.
  [[nodiscard]] static Item completeLine(std::vector<std::string> pieces);

  // Takes the next bytes of the stream and returns what they completed, in order.
  // Blank lines are skipped silently.
  [[nodiscard]] std::vector<Item> feed(std::string_view bytes);

  // The end of the stream: an unfinished line counts as a complete one (a line
  // over the cap stays dropped). The decoder is then empty.
  [[nodiscard]] std::vector<Item> finish();

  // Bytes of the unfinished line held back for the next `feed`.
  [[nodiscard]] std::size_t bufferedBytes() const { return lineBytes_; }

  void reset();

 private:
  void finishLine(std::vector<Item>& out);
  void append(std::string_view bytes, std::vector<Item>& out);

  std::size_t maxLineBytes_;
  std::size_t pieceBytes_;
  // The unfinished line: the pieces set aside, then the one being filled.
  std::vector<std::string> pieces_;
  std::string partial_;
  std::size_t lineBytes_ = 0;
  bool skipping_ = false;      // the current line overflowed and is being dropped
  bool afterCarriage_ = false;  // the last byte ended a line with "\r"
};

[[nodiscard]] bool isValidUtf8(std::string_view bytes);

// Removes Unicode white space (the set a JSON peer's string trim removes: ASCII
// blanks and controls 9-13, U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028,
// U+2029, U+202F, U+205F, U+3000, U+FEFF) from both ends of valid UTF-8.
[[nodiscard]] std::string_view trimUnicodeSpace(std::string_view text);

[[nodiscard]] const char* lineErrorText(LineDecoder::Error error);
