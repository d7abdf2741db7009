// The SHA-256 digest of bytes, for checking that a data file is the one that
// was shipped; the console engine links no cryptography library.
#pragma once

#include <string>
#include <string_view>

// The digest as 64 lower-case hexadecimal digits, as sha256sum prints it.
std::string Sha256Hex(std::string_view bytes);
