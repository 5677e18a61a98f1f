// libsndfile 1.2.0 leaks libvorbis's stream info when it refuses a damaged Vorbis stream; not ours to
// fix, so the leak checker of the sanitizer builds is told to let exactly that one pass.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:vorbis_info_init\n";
}
