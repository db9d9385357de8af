// The media stack (libavformat, libavcodec, libavutil, libswscale, libswresample, the MIDI
// synthesizer and the CD libraries) is opened when the process first calls into it, not
// when it starts: a program that never plays anything does not pay for loading and
// relocating those libraries and the many they depend on.
//
// This library is not linked against them. Each function it calls is defined here under
// its own name, hidden (so only this library's calls reach it, and the stack's own
// libraries never bind to it, whatever visibility their headers declare); the definition,
// checked by the compiler against the library's header, opens the library on its first
// call and goes on through the function's address from then on.
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#ifdef ZENTARO_HAVE_FLUIDSYNTH
#include <fluidsynth.h>
#endif

#include "media_stack_names.h"

namespace {

// Turns a call to a media function into a call through an address found at run time. A wrapper
// made by ZENTARO_LAZY keeps a static slot and passes it to entry() with its Library and its own
// name as a string; entry() returns the address in the slot or, while that is null, gets it from
// resolve(). Threads share two kinds of state: a Library for each shared object, guarded by its
// once_flag, and an atomic slot for each function. No set-up call has to come first, and nothing
// here closes a library, so a stored address holds until the process ends.
struct Library {
  // Goes to dlopen unchanged, so a name without a slash is looked for along the dynamic loader's
  // own search path. Only the pointer is kept, and the error messages read it too, so the text
  // must live as long as the Library.
  const char* soname;
  // Null until the call_once body in resolve() has run. It is written only there and otherwise
  // read only after call_once has returned, which orders the write before the read in every
  // thread; that is why a plain pointer is enough.
  void* handle = nullptr;
  // A once_flag can be neither copied nor moved, and so neither can a Library: pass it by
  // reference, as resolve() and entry() do.
  std::once_flag once;
};

// The names are part of the macro's contract: ZENTARO_LAZY puts g_ before its first argument, so
// ZENTARO_LAZY(avutil, ...) uses g_avutil, and another library needs a global named the same way.
// Each initializer gives only the soname; handle and once take their defaults.
Library g_avformat{ZENTARO_SONAME_avformat}, g_avcodec{ZENTARO_SONAME_avcodec},
    g_avutil{ZENTARO_SONAME_avutil}, g_swscale{ZENTARO_SONAME_swscale},
    g_swresample{ZENTARO_SONAME_swresample}, g_cdio{ZENTARO_SONAME_cdio},
    g_cdio_cdda{ZENTARO_SONAME_cdio_cdda}, g_cdio_paranoia{ZENTARO_SONAME_cdio_paranoia};
#ifdef ZENTARO_HAVE_FLUIDSYNTH
// Stands under the same condition as the synthesizer's wrappers at the end. The two conditions
// must stay alike, or those wrappers would name a g_fluidsynth that does not exist.
Library g_fluidsynth{ZENTARO_SONAME_fluidsynth};
#endif

// The address of `name` in `library`, opening the library first. A library or function
// that is missing is an installation fault the program cannot go on from (as when the
// loader could not start it): said on standard error, then the process ends.
void* resolve(Library& library, const char* name) {
  // Threads that arrive together for one library wait here until the first has opened it, then
  // skip the body. A first av_malloc followed by a first av_free thus makes two calls of resolve()
  // and two of dlsym, but one dlopen of g_avutil.
  std::call_once(library.once, [&] {
    // RTLD_LAZY leaves the library's own function references unbound until they are used, which
    // keeps the opening short. RTLD_LOCAL keeps its symbols from serving libraries loaded later,
    // so they are reached here through the handle.
    library.handle = dlopen(library.soname, RTLD_LAZY | RTLD_LOCAL);
    // Checked inside the call_once body, so no waiting thread can go on with a null handle. On
    // glibc a null handle means RTLD_DEFAULT, and dlsym would then search the global scope instead
    // of failing.
    if (!library.handle) {
      // dlerror() describes the latest failure and clears it, so no other dl call may come between
      // dlopen and this line.
      std::fprintf(stderr, "zentaro: cannot open %s: %s\n", library.soname, dlerror());
      // The wrappers have the libraries' own return types, many of them void, so there is no
      // common way to hand this failure to a caller. abort() runs no destructors or atexit
      // handlers.
      std::abort();
    }
  });
  // Searches this library and then the ones it depends on, not the whole program. The plain name
  // works as the key because these are C functions, whose exported names are not mangled.
  void* address = dlsym(library.handle, name);
  // No callable function has a null address, so this test is enough without asking dlerror().
  if (!address) {
    // Reached only for a function that is really called: one missing from an installed library
    // goes unnoticed until its first use, even if others from that library already work.
    std::fprintf(stderr, "zentaro: %s has no %s\n", library.soname, name);
    std::abort();
  }
  // Never null, which lets entry() take a null slot to mean "not looked up yet".
  return address;
}

// F cannot be deduced, so the macro names it as decltype(&name), the wrapper's own pointer type.
// For av_malloc it is void* (*)(size_t), and the body becomes entry<...>(slot, g_avutil,
// "av_malloc")(a). A function without parameters passes () as args, which leaves an empty call.
template <typename F>
F entry(std::atomic<void*>& slot, Library& library, const char* name) {
  // Once the slot is filled, this load and an indirect call are the whole cost. Acquire pairs with
  // the release store below, so a thread that sees the address also sees the work done to open the
  // library.
  void* address = slot.load(std::memory_order_acquire);
  // Two threads may both find null and both call resolve(). That needs no lock: the same handle
  // and name give the same address, so the second store writes the value already there.
  if (!address) {
    address = resolve(library, name);
    // Stored only after resolve() has returned, so the slot goes from null straight to a usable
    // address and does not change again.
    slot.store(address, std::memory_order_release);
  }
  // C++ leaves casting void* to a function pointer to the platform; POSIX systems support it for
  // dlsym. The pointer is returned, not called, so the wrapper applies its own arguments and one
  // template serves every signature.
  return reinterpret_cast<F>(address);
}

}  // namespace

// One function of `library`: its return type, name, parameters and the call's arguments.
#define ZENTARO_LAZY(library, ret, name, params, args)            \
  __asm__(".hidden " #name);                                      \
  extern "C" ret name params {                                    \
    static std::atomic<void*> slot{nullptr};                      \
    return entry<decltype(&name)>(slot, g_##library, #name) args; \
  }

// libavformat
ZENTARO_LAZY(avformat, const AVInputFormat*, av_find_input_format, (const char* a), (a))
ZENTARO_LAZY(avformat, int, av_read_frame, (AVFormatContext * a, AVPacket* b), (a, b))
ZENTARO_LAZY(avformat, AVFormatContext*, avformat_alloc_context, (void), ())
ZENTARO_LAZY(avformat, void, avformat_close_input, (AVFormatContext * *a), (a))
ZENTARO_LAZY(avformat, int, avformat_find_stream_info, (AVFormatContext * a, AVDictionary** b),
             (a, b))
ZENTARO_LAZY(avformat, int, avformat_open_input,
             (AVFormatContext * *a, const char* b, const AVInputFormat* c, AVDictionary** d),
             (a, b, c, d))
ZENTARO_LAZY(avformat, int, avformat_seek_file,
             (AVFormatContext * a, int b, int64_t c, int64_t d, int64_t e, int f),
             (a, b, c, d, e, f))
ZENTARO_LAZY(avformat, AVIOContext*, avio_alloc_context,
             (unsigned char* a, int b, int c, void* d, int (*e)(void*, uint8_t*, int),
              int (*f)(void*, uint8_t*, int), int64_t (*g)(void*, int64_t, int)),
             (a, b, c, d, e, f, g))
ZENTARO_LAZY(avformat, void, avio_context_free, (AVIOContext * *a), (a))

// libavcodec
ZENTARO_LAZY(avcodec, int, av_new_packet, (AVPacket * a, int b), (a, b))
ZENTARO_LAZY(avcodec, AVPacket*, av_packet_alloc, (void), ())
ZENTARO_LAZY(avcodec, void, av_packet_free, (AVPacket * *a), (a))
ZENTARO_LAZY(avcodec, void, av_packet_move_ref, (AVPacket * a, AVPacket* b), (a, b))
ZENTARO_LAZY(avcodec, void, av_packet_unref, (AVPacket * a), (a))
ZENTARO_LAZY(avcodec, AVCodecContext*, avcodec_alloc_context3, (const AVCodec* a), (a))
ZENTARO_LAZY(avcodec, const AVCodecDescriptor*, avcodec_descriptor_get_by_name, (const char* a),
             (a))
ZENTARO_LAZY(avcodec, const AVCodec*, avcodec_find_decoder, (enum AVCodecID a), (a))
ZENTARO_LAZY(avcodec, void, avcodec_flush_buffers, (AVCodecContext * a), (a))
ZENTARO_LAZY(avcodec, void, avcodec_free_context, (AVCodecContext * *a), (a))
ZENTARO_LAZY(avcodec, const char*, avcodec_get_name, (enum AVCodecID a), (a))
ZENTARO_LAZY(avcodec, int, avcodec_open2, (AVCodecContext * a, const AVCodec* b, AVDictionary** c),
             (a, b, c))
ZENTARO_LAZY(avcodec, int, avcodec_receive_frame, (AVCodecContext * a, AVFrame* b), (a, b))
ZENTARO_LAZY(avcodec, int, avcodec_send_packet, (AVCodecContext * a, const AVPacket* b), (a, b))

// libavutil
ZENTARO_LAZY(avutil, int, av_channel_layout_check, (const AVChannelLayout* a), (a))
ZENTARO_LAZY(avutil, int, av_channel_layout_compare,
             (const AVChannelLayout* a, const AVChannelLayout* b), (a, b))
ZENTARO_LAZY(avutil, int, av_channel_layout_copy, (AVChannelLayout * a, const AVChannelLayout* b),
             (a, b))
ZENTARO_LAZY(avutil, void, av_channel_layout_default, (AVChannelLayout * a, int b), (a, b))
ZENTARO_LAZY(avutil, void, av_channel_layout_uninit, (AVChannelLayout * a), (a))
ZENTARO_LAZY(avutil, AVRational, av_d2q, (double a, int b), (a, b))
ZENTARO_LAZY(avutil, void, av_dict_free, (AVDictionary * *a), (a))
ZENTARO_LAZY(avutil, int, av_dict_set, (AVDictionary * *a, const char* b, const char* c, int d),
             (a, b, c, d))
ZENTARO_LAZY(avutil, AVFrame*, av_frame_alloc, (void), ())
ZENTARO_LAZY(avutil, void, av_frame_free, (AVFrame * *a), (a))
ZENTARO_LAZY(avutil, void, av_frame_unref, (AVFrame * a), (a))
ZENTARO_LAZY(avutil, void, av_free, (void* a), (a))
ZENTARO_LAZY(avutil, void, av_freep, (void* a), (a))
ZENTARO_LAZY(avutil, void, av_log_set_level, (int a), (a))
ZENTARO_LAZY(avutil, void*, av_malloc, (size_t a), (a))
ZENTARO_LAZY(avutil, void*, av_mallocz, (size_t a), (a))

// libswscale
ZENTARO_LAZY(swscale, void, sws_freeContext, (struct SwsContext * a), (a))
ZENTARO_LAZY(swscale, struct SwsContext*, sws_getCachedContext,
             (struct SwsContext * a, int b, int c, enum AVPixelFormat d, int e, int f,
              enum AVPixelFormat g, int h, SwsFilter* i, SwsFilter* j, const double* k),
             (a, b, c, d, e, f, g, h, i, j, k))
ZENTARO_LAZY(swscale, int, sws_scale,
             (struct SwsContext * a, const uint8_t* const b[], const int c[], int d, int e,
              uint8_t* const f[], const int g[]),
             (a, b, c, d, e, f, g))

// libswresample
ZENTARO_LAZY(swresample, int, swr_alloc_set_opts2,
             (struct SwrContext * *a, AVChannelLayout* b, enum AVSampleFormat c, int d,
              AVChannelLayout* e, enum AVSampleFormat f, int g, int h, void* i),
             (a, b, c, d, e, f, g, h, i))
ZENTARO_LAZY(swresample, int, swr_convert,
             (struct SwrContext * a, uint8_t** b, int c, const uint8_t** d, int e), (a, b, c, d, e))
ZENTARO_LAZY(swresample, void, swr_free, (struct SwrContext * *a), (a))
ZENTARO_LAZY(swresample, int, swr_get_out_samples, (struct SwrContext * a, int b), (a, b))
ZENTARO_LAZY(swresample, int, swr_init, (struct SwrContext * a), (a))
ZENTARO_LAZY(swresample, int, swr_set_matrix, (struct SwrContext * a, const double* b, int c),
             (a, b, c))

// libcdio, its audio reading and its error correction
ZENTARO_LAZY(cdio, void, cdio_destroy, (CdIo_t * a), (a))
ZENTARO_LAZY(cdio, void, cdio_free_device_list, (char* a[]), (a))
ZENTARO_LAZY(cdio, char**, cdio_get_devices, (driver_id_t a), (a))
ZENTARO_LAZY(cdio, track_t, cdio_get_first_track_num, (const CdIo_t* a), (a))
ZENTARO_LAZY(cdio, track_t, cdio_get_num_tracks, (const CdIo_t* a), (a))
ZENTARO_LAZY(cdio, track_format_t, cdio_get_track_format, (const CdIo_t* a, track_t b), (a, b))
ZENTARO_LAZY(cdio, lsn_t, cdio_get_track_lsn, (const CdIo_t* a, track_t b), (a, b))
ZENTARO_LAZY(cdio, cdio_log_handler_t, cdio_log_set_handler, (cdio_log_handler_t a), (a))
ZENTARO_LAZY(cdio, CdIo_t*, cdio_open, (const char* a, driver_id_t b), (a, b))
ZENTARO_LAZY(cdio_cdda, bool, cdio_cddap_close_no_free_cdio, (cdrom_drive_t * a), (a))
ZENTARO_LAZY(cdio_cdda, cdrom_drive_t*, cdio_cddap_identify_cdio, (CdIo_t * a, int b, char** c),
             (a, b, c))
ZENTARO_LAZY(cdio_cdda, int, cdio_cddap_open, (cdrom_drive_t * a), (a))
ZENTARO_LAZY(cdio_paranoia, void, cdio_paranoia_free, (cdrom_paranoia_t * a), (a))
ZENTARO_LAZY(cdio_paranoia, cdrom_paranoia_t*, cdio_paranoia_init, (cdrom_drive_t * a), (a))
ZENTARO_LAZY(cdio_paranoia, void, cdio_paranoia_modeset, (cdrom_paranoia_t * a, int b), (a, b))
ZENTARO_LAZY(cdio_paranoia, int16_t*, cdio_paranoia_read_limited,
             (cdrom_paranoia_t * a, void (*b)(long int, paranoia_cb_mode_t), int c), (a, b, c))
ZENTARO_LAZY(cdio_paranoia, lsn_t, cdio_paranoia_seek, (cdrom_paranoia_t * a, int32_t b, int c),
             (a, b, c))

#ifdef ZENTARO_HAVE_FLUIDSYNTH
// the MIDI synthesizer
ZENTARO_LAZY(fluidsynth, void, delete_fluid_player, (fluid_player_t * a), (a))
ZENTARO_LAZY(fluidsynth, void, delete_fluid_settings, (fluid_settings_t * a), (a))
ZENTARO_LAZY(fluidsynth, void, delete_fluid_synth, (fluid_synth_t * a), (a))
ZENTARO_LAZY(fluidsynth, int, fluid_player_add_mem, (fluid_player_t * a, const void* b, size_t c),
             (a, b, c))
ZENTARO_LAZY(fluidsynth, int, fluid_player_get_status, (fluid_player_t * a), (a))
ZENTARO_LAZY(fluidsynth, int, fluid_player_play, (fluid_player_t * a), (a))
ZENTARO_LAZY(fluidsynth, int, fluid_player_stop, (fluid_player_t * a), (a))
ZENTARO_LAZY(fluidsynth, fluid_log_function_t, fluid_set_log_function,
             (int a, fluid_log_function_t b, void* c), (a, b, c))
ZENTARO_LAZY(fluidsynth, int, fluid_settings_setint, (fluid_settings_t * a, const char* b, int c),
             (a, b, c))
ZENTARO_LAZY(fluidsynth, int, fluid_settings_setnum,
             (fluid_settings_t * a, const char* b, double c), (a, b, c))
ZENTARO_LAZY(fluidsynth, int, fluid_synth_sfload, (fluid_synth_t * a, const char* b, int c),
             (a, b, c))
ZENTARO_LAZY(fluidsynth, int, fluid_synth_system_reset, (fluid_synth_t * a), (a))
ZENTARO_LAZY(fluidsynth, int, fluid_synth_write_s16,
             (fluid_synth_t * a, int b, void* c, int d, int e, void* f, int g, int h),
             (a, b, c, d, e, f, g, h))
ZENTARO_LAZY(fluidsynth, fluid_player_t*, new_fluid_player, (fluid_synth_t * a), (a))
ZENTARO_LAZY(fluidsynth, fluid_settings_t*, new_fluid_settings, (void), ())
ZENTARO_LAZY(fluidsynth, fluid_synth_t*, new_fluid_synth, (fluid_settings_t * a), (a))
#endif
