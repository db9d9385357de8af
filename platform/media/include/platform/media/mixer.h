// The mixer: the lines of the sound device (destinations such as the speakers or the
// recording, and the sources mixed into each) with their controls (volume, mute, the
// recording source, ...), over the configured backend (platform/media/sound_settings.h):
// ALSA's simple mixer of the sound card, or the simulated mixer
// (platform/media/simulated_mixer.h), which every program of the home shares.
//
// A mixer opened with CALLBACK_WINDOW has MM_MIXM_CONTROL_CHANGE (wParam the handle, lParam
// the control id) posted to its window whenever a control changes, by this program or
// another; MM_MIXM_LINE_CHANGE (lParam the line id) when a line changes.
//
// Records are the multibyte forms. Every count and value is 32 bits: MIXERLINEA is 168
// bytes; the records that carry a pointer (MIXERLINECONTROLSA, MIXERCONTROLDETAILS) are
// 32. Values are 4 bytes each, channels x items of them (one channel for a uniform
// control).
#pragma once

#include <cstdint>

#include "platform/media/wave.h"
#include "platform/ui/messages.h"

struct HMIXER__;
using HMIXER = HMIXER__*;
struct HMIXEROBJ__;
using HMIXEROBJ = HMIXEROBJ__*;  // a mixer number, or an HMIXER with MIXER_OBJECTF_HMIXER

constexpr UINT MM_MIXM_LINE_CHANGE = 0x3D0;

constexpr MMRESULT MIXERR_INVALLINE = 1024;
constexpr MMRESULT MIXERR_INVALCONTROL = 1025;
constexpr MMRESULT MIXERR_INVALVALUE = 1026;

constexpr UINT MIXER_SHORT_NAME_CHARS = 16;
constexpr UINT MIXER_LONG_NAME_CHARS = 64;

// How the first argument names the mixer.
constexpr DWORD MIXER_OBJECTF_HANDLE = 0x80000000;
constexpr DWORD MIXER_OBJECTF_MIXER = 0x00000000;
constexpr DWORD MIXER_OBJECTF_HMIXER = MIXER_OBJECTF_HANDLE | MIXER_OBJECTF_MIXER;

struct MIXERCAPSA {
  WORD wMid;
  WORD wPid;
  UINT vDriverVersion;
  char szPname[32];
  DWORD fdwSupport;
  DWORD cDestinations;
};

// ---- Lines ----
constexpr DWORD MIXERLINE_LINEF_ACTIVE = 0x00000001;
constexpr DWORD MIXERLINE_LINEF_DISCONNECTED = 0x00008000;
constexpr DWORD MIXERLINE_LINEF_SOURCE = 0x80000000;

constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_FIRST = 0x0000;
constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_UNDEFINED = 0x0000;
constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_DIGITAL = 0x0001;
constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_LINE = 0x0002;
constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_MONITOR = 0x0003;
constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_SPEAKERS = 0x0004;
constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_HEADPHONES = 0x0005;
constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_TELEPHONE = 0x0006;
constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_WAVEIN = 0x0007;
constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_VOICEIN = 0x0008;
constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_LAST = 0x0008;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_FIRST = 0x1000;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED = 0x1000;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_DIGITAL = 0x1001;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_LINE = 0x1002;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE = 0x1003;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER = 0x1004;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC = 0x1005;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_TELEPHONE = 0x1006;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_PCSPEAKER = 0x1007;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT = 0x1008;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY = 0x1009;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_ANALOG = 0x100A;
constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_LAST = 0x100A;

constexpr DWORD MIXERLINE_TARGETTYPE_UNDEFINED = 0;
constexpr DWORD MIXERLINE_TARGETTYPE_WAVEOUT = 1;
constexpr DWORD MIXERLINE_TARGETTYPE_WAVEIN = 2;
constexpr DWORD MIXERLINE_TARGETTYPE_MIDIOUT = 3;
constexpr DWORD MIXERLINE_TARGETTYPE_MIDIIN = 4;
constexpr DWORD MIXERLINE_TARGETTYPE_AUX = 5;

struct MIXERLINEA {
  DWORD cbStruct;
  DWORD dwDestination;  // destination index (of the line, or of the line a source feeds)
  DWORD dwSource;       // source index within its destination
  DWORD dwLineID;
  DWORD fdwLine;  // MIXERLINE_LINEF_*
  DWORD dwUser;
  DWORD dwComponentType;
  DWORD cChannels;
  DWORD cConnections;  // sources of a destination
  DWORD cControls;
  char szShortName[MIXER_SHORT_NAME_CHARS];
  char szName[MIXER_LONG_NAME_CHARS];
  struct {
    DWORD dwType;  // MIXERLINE_TARGETTYPE_*
    DWORD dwDeviceID;
    WORD wMid;
    WORD wPid;
    UINT vDriverVersion;
    char szPname[32];
  } Target;
};
static_assert(sizeof(MIXERLINEA) == 168);
using MIXERLINE = MIXERLINEA;

// mixerGetLineInfo: which line.
constexpr DWORD MIXER_GETLINEINFOF_DESTINATION = 0;    // by dwDestination
constexpr DWORD MIXER_GETLINEINFOF_SOURCE = 1;         // by dwDestination and dwSource
constexpr DWORD MIXER_GETLINEINFOF_LINEID = 2;         // by dwLineID
constexpr DWORD MIXER_GETLINEINFOF_COMPONENTTYPE = 3;  // the first line of dwComponentType
constexpr DWORD MIXER_GETLINEINFOF_QUERYMASK = 0xF;

// ---- Controls ----
constexpr DWORD MIXERCONTROL_CONTROLF_UNIFORM = 0x00000001;   // one value for all channels
constexpr DWORD MIXERCONTROL_CONTROLF_MULTIPLE = 0x00000002;  // cMultipleItems items
constexpr DWORD MIXERCONTROL_CONTROLF_DISABLED = 0x80000000;

constexpr DWORD MIXERCONTROL_CONTROLTYPE_CUSTOM = 0x00000000;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_BOOLEANMETER = 0x10010000;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_SIGNEDMETER = 0x10020000;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_PEAKMETER = 0x10020001;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_UNSIGNEDMETER = 0x10030000;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_BOOLEAN = 0x20010000;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_ONOFF = 0x20010001;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_MUTE = 0x20010002;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_MONO = 0x20010003;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_LOUDNESS = 0x20010004;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_STEREOENH = 0x20010005;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_BUTTON = 0x21010000;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_SIGNED = 0x30020000;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_UNSIGNED = 0x30030000;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_DECIBELS = 0x30040000;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_PERCENT = 0x30050000;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_SLIDER = 0x40020000;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_PAN = 0x40020001;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_QSOUNDPAN = 0x40020002;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_FADER = 0x50030000;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_VOLUME = 0x50030001;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_BASS = 0x50030002;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_TREBLE = 0x50030003;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_EQUALIZER = 0x50030004;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_MICROTIME = 0x60030000;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_MILLITIME = 0x61030000;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_SINGLESELECT = 0x70010000;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_MUX = 0x70010001;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_MULTIPLESELECT = 0x71010000;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_MIXER = 0x71010001;

struct MIXERCONTROLA {
  DWORD cbStruct;
  DWORD dwControlID;
  DWORD dwControlType;
  DWORD fdwControl;      // MIXERCONTROL_CONTROLF_*
  DWORD cMultipleItems;  // items of a MULTIPLE control (the sources of its destination)
  char szShortName[MIXER_SHORT_NAME_CHARS];
  char szName[MIXER_LONG_NAME_CHARS];
  struct {
    union {
      LONG lMinimum;
      DWORD dwMinimum;
    };
    union {
      LONG lMaximum;
      DWORD dwMaximum;
    };
    DWORD dwReserved[4];
  } Bounds;
  union {
    DWORD cSteps;
    DWORD cbCustomData;
    DWORD dwReserved[6];
  } Metrics;
};
static_assert(sizeof(MIXERCONTROLA) == 148);
using MIXERCONTROL = MIXERCONTROLA;

struct MIXERLINECONTROLSA {
  DWORD cbStruct;
  DWORD dwLineID;
  union {
    DWORD dwControlID;    // MIXER_GETLINECONTROLSF_ONEBYID
    DWORD dwControlType;  // MIXER_GETLINECONTROLSF_ONEBYTYPE
  };
  DWORD cControls;  // records at pamxctrl: the line's count for ALL, 1 otherwise
  DWORD cbmxctrl;   // sizeof(MIXERCONTROLA)
  MIXERCONTROLA* pamxctrl;
};
using MIXERLINECONTROLS = MIXERLINECONTROLSA;

constexpr DWORD MIXER_GETLINECONTROLSF_ALL = 0;
constexpr DWORD MIXER_GETLINECONTROLSF_ONEBYID = 1;
constexpr DWORD MIXER_GETLINECONTROLSF_ONEBYTYPE = 2;
constexpr DWORD MIXER_GETLINECONTROLSF_QUERYMASK = 0xF;

// ---- Control values ----
struct MIXERCONTROLDETAILS {
  DWORD cbStruct;
  DWORD dwControlID;
  DWORD cChannels;       // 1 for a uniform control (or to set every channel alike)
  DWORD cMultipleItems;  // 0, or the control's item count for a MULTIPLE control
  DWORD cbDetails;       // size of one value record
  void* paDetails;       // cChannels x (cMultipleItems or 1) records
};
using LPMIXERCONTROLDETAILS = MIXERCONTROLDETAILS*;

struct MIXERCONTROLDETAILS_UNSIGNED {
  DWORD dwValue;
};
struct MIXERCONTROLDETAILS_SIGNED {
  LONG lValue;
};
struct MIXERCONTROLDETAILS_BOOLEAN {
  LONG fValue;
};
// An item of a MULTIPLE control: dwParam1 is the line id of the source it stands for.
struct MIXERCONTROLDETAILS_LISTTEXTA {
  DWORD dwParam1;
  DWORD dwParam2;
  char szName[MIXER_LONG_NAME_CHARS];
};

constexpr DWORD MIXER_GETCONTROLDETAILSF_VALUE = 0;
constexpr DWORD MIXER_GETCONTROLDETAILSF_LISTTEXT = 1;
constexpr DWORD MIXER_GETCONTROLDETAILSF_QUERYMASK = 0xF;
constexpr DWORD MIXER_SETCONTROLDETAILSF_VALUE = 0;
constexpr DWORD MIXER_SETCONTROLDETAILSF_QUERYMASK = 0xF;

UINT mixerGetNumDevs();
MMRESULT mixerGetDevCapsA(UINT mixer, MIXERCAPSA* caps, UINT size);
// CALLBACK_WINDOW (`callback` the window's 32-bit handle value) or CALLBACK_NULL.
MMRESULT mixerOpen(HMIXER* handle, UINT mixer, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
MMRESULT mixerClose(HMIXER handle);
MMRESULT mixerGetLineInfoA(HMIXEROBJ mixer, MIXERLINEA* line, DWORD flags);
MMRESULT mixerGetLineControlsA(HMIXEROBJ mixer, MIXERLINECONTROLSA* controls, DWORD flags);
MMRESULT mixerGetControlDetailsA(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags);
MMRESULT mixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags);

inline constexpr auto& mixerGetDevCaps = mixerGetDevCapsA;
inline constexpr auto& mixerGetLineInfo = mixerGetLineInfoA;
inline constexpr auto& mixerGetLineControls = mixerGetLineControlsA;
inline constexpr auto& mixerGetControlDetails = mixerGetControlDetailsA;
