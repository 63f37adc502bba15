/*
 * Every decode fails with an error text, leaving the image untouched.
 */
#include "internal/png_decode.h"

bool DecodePngFile(const char*, KitImage*, std::string* error, bool*) {
  *error = "not built yet";
  return false;
}
