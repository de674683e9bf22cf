// The set-up of a fuzz target that needs none, for the replay driver, which calls it for every target.
extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }
