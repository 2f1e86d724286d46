// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cctype>
#include <string>
#include <vector>

#include "res/catalogue.h"

// The pieces of the catalogue's English texts long enough to be told apart
// from names and numbers: each line, cut at its printf directives and at a
// file filter's '|', without the blanks around it. A program running in the
// pseudo-language shows none of them unless a text bypasses the catalogue.
inline std::vector<std::string> EnglishCataloguePieces() {
  std::vector<std::string> pieces;
  for (const std::string& text : res::EnglishTexts(res::BuiltInCatalogues().front())) {
    std::string piece;
    auto flush = [&] {
      const size_t first = piece.find_first_not_of(' ');
      const size_t last = piece.find_last_not_of(' ');
      if (first == std::string::npos) return piece.clear();
      const std::string kept = piece.substr(first, last - first + 1);
      // A lone lower-case word of four letters ("port", "time") is also a
      // name the system gives: the Linux driver of a built-in serial port is
      // called "port".
      const bool loneShortWord = kept.size() == 4 && kept.find(' ') == std::string::npos && std::islower(
                                     static_cast<unsigned char>(kept.front()));
      if (kept.size() >= 4 && !loneShortWord) pieces.push_back(kept);
      piece.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '%') {
        flush();
        i = text.find_first_of("diouxXcsfeEgGp%", i + 1);
        if (i == std::string::npos) break;
      } else if (text[i] == '\n' || text[i] == '\r' || text[i] == '|') {
        flush();
      } else {
        piece += text[i];
      }
    }
    flush();
  }
  return pieces;
}
