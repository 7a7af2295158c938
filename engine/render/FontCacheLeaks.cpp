// Fontconfig, under Pango's text, keeps its font caches for the life of the process and never
// frees them; the leak checker of sanitizer builds would report them at every exit that drew text.
// The hook is the leak checker's own and exists only in those builds.

#if defined(__SANITIZE_ADDRESS__)
#define STORYBOOK_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STORYBOOK_LEAK_CHECKED 1
#endif
#endif

#if defined(STORYBOOK_LEAK_CHECKED)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif
