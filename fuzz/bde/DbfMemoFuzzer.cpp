// libFuzzer harness: a dBase or FoxPro memo file (.dbt, .fpt).

#include "fuzz/bde/BdeFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bdefuzz::FuzzDbfMemo(data, size);
  return 0;
}
