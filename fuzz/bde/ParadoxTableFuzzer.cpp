// libFuzzer harness: a Paradox table (.db).

#include "fuzz/bde/BdeFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bdefuzz::FuzzParadoxTable(data, size);
  return 0;
}
