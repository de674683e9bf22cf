// Planted: tests of the platform in every form of conditional.
#ifdef _WIN32
#endif
#if defined(__linux__) && 1
#elif !defined ( __APPLE__ )
#endif
  #  ifndef __MINGW32__
#endif
