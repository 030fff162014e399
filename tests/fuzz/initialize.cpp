// The fuzzer's start for the targets that run the NC manager: it loads the libraries once, before
// the first input.
#include "rig.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kvx10::fuzz::load_libraries();
  return 0;
}
