// FluidSynth, loaded when the program first needs it rather than by the
// dynamic linker at every start: the library and the forty-odd it depends
// on (audio servers, GLib, codecs) cost the start of every process that
// links them, though most starts play nothing for a while.  The start's
// prepare thread loads it while the window is built.
//
// The code that plays through FluidSynth includes this header instead of
// calling the library: every function it uses is a pointer of the same name
// in namespace lumi, filled by loadFluidSynth, so a call inside the namespace
// reads as the library's own and goes through the pointer.  The library's
// header still gives the types and constants.
#pragma once

#include <fluidsynth.h>

#include <QString>

#define LUMI_FLUIDSYNTH_FUNCTIONS(X)                                                                        \
    X(new_fluid_settings) X(delete_fluid_settings) X(fluid_settings_setint) X(fluid_settings_setstr)        \
    X(fluid_settings_getnum) X(fluid_set_log_function) X(new_fluid_synth) X(delete_fluid_synth)             \
    X(new_fluid_audio_driver) X(delete_fluid_audio_driver) X(fluid_synth_sfload) X(fluid_synth_sfunload)    \
    X(fluid_synth_add_sfont) X(fluid_synth_remove_sfont) X(new_fluid_sfont) X(delete_fluid_sfont)           \
    X(fluid_sfont_get_data) X(fluid_sfont_set_data) X(new_fluid_preset) X(delete_fluid_preset)              \
    X(fluid_preset_get_banknum) X(fluid_preset_get_num) X(fluid_synth_noteon) X(fluid_synth_noteoff)        \
    X(fluid_synth_key_pressure) X(fluid_synth_cc) X(fluid_synth_channel_pressure) X(fluid_synth_pitch_bend) \
    X(fluid_synth_program_change) X(fluid_synth_program_select) X(fluid_synth_program_reset)                \
    X(fluid_synth_get_program) X(fluid_synth_get_channel_preset) X(fluid_synth_system_reset)                \
    X(fluid_synth_all_notes_off) X(fluid_synth_all_sounds_off) X(fluid_synth_get_active_voice_count)        \
    X(fluid_synth_write_float) X(fluid_synth_write_s16) X(new_fluid_player) X(delete_fluid_player)          \
    X(fluid_player_add_mem) X(fluid_player_play) X(fluid_player_stop) X(fluid_player_get_status)            \
    X(fluid_player_set_playback_callback) X(fluid_midi_event_get_type) X(fluid_midi_event_get_channel)      \
    X(fluid_midi_event_get_key) X(fluid_midi_event_get_velocity) X(fluid_midi_event_get_control)            \
    X(fluid_midi_event_get_value) X(fluid_midi_event_get_program) X(fluid_midi_event_get_pitch)

namespace lumi {

#define LUMI_FLUIDSYNTH_DECLARE(name) extern decltype(&::name) name;
LUMI_FLUIDSYNTH_FUNCTIONS(LUMI_FLUIDSYNTH_DECLARE)
#undef LUMI_FLUIDSYNTH_DECLARE

// Loads the library and finds every function, once; any thread, and a
// second caller waits for the first.  False when the library or one of its
// functions is missing: then nothing may call them, and the program plays
// nothing (whyFluidSynthFailed says why).
bool loadFluidSynth();
QString whyFluidSynthFailed();

// The library's file name, "libfluidsynth.so.3" (FluidSynth 2's).  Naming another forgets a failed or finished load, so the
// next loadFluidSynth tries that one; only while no synthesizer, player or
// driver of the process exists (tests of a missing library).
const char* fluidSynthLibraryName();
void setFluidSynthLibraryName(const char* fileName);

}  // namespace lumi
