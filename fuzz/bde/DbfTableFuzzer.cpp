// libFuzzer harness: a dBase table (.dbf).

#include "fuzz/bde/BdeFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bdefuzz::FuzzDbfTable(data, size);
  return 0;
}
