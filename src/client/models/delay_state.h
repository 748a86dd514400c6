#pragma once

// The delay sort key of one proxy on the proxies page.

#include <QString>

#include "models/text_form.h"

struct DelayState {
  int delay = 0;       // ms as displayed; 0 unknown or testing, negative failed
  bool group = false;  // the proxy is itself a group

  // Measured delays first, fastest first; then unknown; then failed, the more
  // negative first. Negative, zero or positive as this orders before, with or
  // after `other`. `group` takes no part.
  [[nodiscard]] int compareTo(const DelayState& other) const {
    const int rank = delayClass(delay);
    const int otherRank = delayClass(other.delay);
    if (rank != otherRank) return rank < otherRank ? -1 : 1;
    if (delay == other.delay) return 0;
    return delay < other.delay ? -1 : 1;
  }

  bool operator==(const DelayState&) const = default;

  [[nodiscard]] QString toString() const {
    return TextForm(QStringLiteral("DelayState")).add("delay", delay).add("group", group).str();
  }

 private:
  static int delayClass(int value) { return value > 0 ? 0 : value == 0 ? 1 : 2; }
};
