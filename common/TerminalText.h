#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Texts from elsewhere (a label, a port name) as a terminal's table shows them.

// The columns text (UTF-8) takes on a terminal: 2 for a wide East Asian character, 0 for a
// combining mark, a zero-width character or a control character, 1 for any other character and for
// each byte that is not part of valid UTF-8. Our own table, the same under every locale.
std::size_t DisplayWidth(const std::string& text);

// text with its control characters (C0, DEL, C1) written visibly, so that a line break or a tab in
// it cannot break a table: \n, \r, \t, \x1b for the others below U+0080, \u0085 for those above;
// a byte that is not part of valid UTF-8 as \xff. Everything else stays as it is.
std::string VisibleText(const std::string& text);

// rows as a terminal's table: each column as wide as its widest cell in display columns, columns two
// blanks apart, the last cell of a row unpadded, a line break after each row; trimEnds leaves the
// blanks at a row's end out (a row whose last cells are empty). The cells are taken as they are:
// VisibleText them first.
std::string AlignedRows(const std::vector<std::vector<std::string>>& rows, bool trimEnds);
