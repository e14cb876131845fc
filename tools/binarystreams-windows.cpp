// SPDX-License-Identifier: LGPL-2.1-or-later
// The tools read and write bytes: Big5 tables on standard input and dumps
// on standard output must pass without CR LF translation or a stop at ^Z.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace {

const bool binaryStreams = [] {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  return true;
}();

}  // namespace
