#include "textio/writer.h"

int writer::writeline(const char* text) {
  lastcount_ = writetext(text);
  return lastcount_ + writeeol();
}
