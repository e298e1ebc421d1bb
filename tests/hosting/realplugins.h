// The plug-ins the hosting tests load: the gain and MIDI-echo VST3 built
// beside the tests, and third-party ones from Debian's packages (mda-lv2,
// dragonfly-reverb-vst, installed by scripts/install-deps).
#pragma once

namespace realplugins {

inline const char *const kGainPlugin = KIV_TEST_VST3_PLUGIN;
inline const char *const kLV2Bundle = "/usr/lib/lv2/mda.lv2";
inline const char *const kOverdriveUri = "http://drobilla.net/plugins/mda/Overdrive";
inline const char *const kEarlyReflections = "/usr/lib/lxvst/DragonflyEarlyReflections-vst.so";
inline const char *const kRoomReverb = "/usr/lib/lxvst/DragonflyRoomReverb-vst.so";

}  // namespace realplugins
