#pragma once

// The code editor's highlighting colours: one fixed light palette (Atom One
// Light) whatever the application's brightness, so a configuration looks the
// same in every theme. Header-only: the editor module reads it too.

#include <QColor>

struct CodePalette {
  QColor paper;
  QColor text;
  QColor comment;
  QColor keyword;
  QColor string;
  QColor number;
  QColor literal;   // true, false, null; regular expressions
  QColor property;  // YAML and JSON keys
  QColor function;  // names, list markers, document markers
  QColor builtIn;
  QColor error;
  QColor caret;
  QColor selection;
  QColor gutterText;
  QColor gutterPaper;
  QColor foldMarker;
};

[[nodiscard]] inline CodePalette atomOneLight() {
  return {
      .paper = QColor(0xfa, 0xfa, 0xfa),
      .text = QColor(0x38, 0x3a, 0x42),
      .comment = QColor(0xa0, 0xa1, 0xa7),
      .keyword = QColor(0xa6, 0x26, 0xa4),
      .string = QColor(0x50, 0xa1, 0x4f),
      .number = QColor(0x98, 0x68, 0x01),
      .literal = QColor(0x01, 0x84, 0xbb),
      .property = QColor(0x98, 0x68, 0x01),
      .function = QColor(0x40, 0x78, 0xf2),
      .builtIn = QColor(0xc1, 0x84, 0x01),
      .error = QColor(0xe4, 0x56, 0x49),
      .caret = QColor(0x52, 0x6f, 0xff),
      .selection = QColor(0xe5, 0xe5, 0xe6),
      .gutterText = QColor(0x9d, 0x9d, 0x9f),
      .gutterPaper = QColor(0xfa, 0xfa, 0xfa),
      .foldMarker = QColor(0xa0, 0xa1, 0xa7),
  };
}
