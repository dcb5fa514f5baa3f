// libFuzzer harness: a Paradox blob file (.mb).

#include "fuzz/bde/BdeFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bdefuzz::FuzzParadoxBlob(data, size);
  return 0;
}
